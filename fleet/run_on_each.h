// SPDX-License-Identifier: Apache-2.0
// One piece of work on each chosen recorder, on a bounded number of
// workers, each with a recorder of its own, counted for the progress.
#ifndef VELKOR_FLEET_RUN_ON_EACH_H_
#define VELKOR_FLEET_RUN_ON_EACH_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "fleet/progress.h"
#include "fleet/recorder_source.h"
#include "fleet/report.h"
#include "fleet/selection.h"
#include "fleet/stop_request.h"

namespace velkor::fleet {

struct WorkOptions {
  std::size_t jobs = 0;      // recorders worked on at once; 0: all of them
  ProgressWatcher progress;  // may be empty
  // Once requested, no recorder is started: each left is a kCancelled report.
  const StopRequest* stop = nullptr;
};

// The work on one recorder, not yet opened; the recorder is closed after it.
using Work = std::function<RecorderReport(Recorder&)>;

// Reports in the order of selection.chosen, then one not-attached report
// for each of selection.notAttached.
std::vector<RecorderReport> RunOnEach(RecorderSource& source, const Selection& selection, const std::string& operation,
                                      const Work& work, const WorkOptions& options);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_RUN_ON_EACH_H_
