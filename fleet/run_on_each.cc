// SPDX-License-Identifier: Apache-2.0
#include "fleet/run_on_each.h"

#include "fleet/worker_pool.h"

namespace velkor::fleet {

// Runs the work on the chosen serials in parallel, each index writing its own slot of reports,
// which keeps the order. The slots exist before the workers start, because growing the vector
// would move them; not-attached reports are appended after RunInParallel.
std::vector<RecorderReport> RunOnEach(RecorderSource& source, const Selection& selection, const std::string& operation,
                                      const Work& work, const WorkOptions& options) {
  const std::vector<std::string>& serials = selection.chosen;
  std::vector<RecorderReport> reports(serials.size());
  Progress progress(serials.size(), options.progress);
  RunInParallel(serials.size(), options.jobs, [&](std::size_t i) {
    // A recorder left by a stop is reported but not counted in the progress.
    if (Status why; Stopped(options.stop, &why)) {
      reports[i] = RecorderReport{serials[i], operation, why, {}};
      return;
    }
    {
      std::unique_ptr<Recorder> recorder = source.NewRecorder(serials[i]);
      reports[i] = work(*recorder);
    }  // closed before it counts as done
    progress.Count(reports[i].ok());
  });
  for (const std::string& serial : selection.notAttached) reports.push_back(NotAttachedReport(serial, operation));
  return reports;
}

}  // namespace velkor::fleet
