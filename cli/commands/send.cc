// SPDX-License-Identifier: Apache-2.0
// velkorctl send: one JSON request sent to each chosen recorder, with the
// run's password filled in, and the reply shown. A request that changes the
// recorder is claimed and audited with the record before and after; the
// audit keeps its method, never the request.
#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "fleet/operations.h"
#include "fleet/raw_request.h"
#include "invocation.h"

namespace velkorctl::send {

const char kUsage[] = "velkorctl send JSON [-s SERIAL]... [--all] [--json] [--jobs N]";

void AddOptions(CLI::App& command, Options& options) {
  command.add_option("JSON", options.message, "The request, a JSON object, without the password")->required();
}

ExitCode Check(Invocation& run) {
  velkor::Result<velkor::fleet::RawRequest> request = velkor::fleet::ParseRawRequest(run.options.message);
  if (!request.ok()) return Refuse(run, request.status().message());
  return ExitCode::kOk;
}

ExitCode Run(Invocation& run) {
  // Judged by Check before the run began.
  const velkor::fleet::RawRequest request = velkor::fleet::ParseRawRequest(run.options.message).value();
  return RunChangeOnChosen(run, "send", [&](velkor::Recorder& recorder, velkor::fleet::ChangeGate& gate) {
    return velkor::fleet::SendRaw(recorder, run.password, request, gate);
  });
}

}  // namespace velkorctl::send
