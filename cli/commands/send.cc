// SPDX-License-Identifier: Apache-2.0
// velkorctl send: one JSON request sent to each chosen recorder as it is,
// and the reply shown. The audit keeps the method only, since the request
// may hold a password.
#include <json/reader.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "commands/commands.h"
#include "fleet/operations.h"
#include "invocation.h"

namespace velkorctl::send {

const char kUsage[] = "velkorctl send JSON [-s SERIAL]... [--all] [--json] [--jobs N]";

void AddOptions(CLI::App& command, Options& options) {
  command.add_option("JSON", options.message, "The request, a JSON object")->required();
}

ExitCode Check(Invocation& run) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string& m = run.options.message;
  if (!reader->parse(m.data(), m.data() + m.size(), &root, nullptr) || !root.isObject()) {
    return Refuse(run, "send takes one JSON object, for example '{\"method\":\"GetIDCode\",\"seq\":1}'");
  }
  return ExitCode::kOk;
}

ExitCode Run(Invocation& run) {
  return RunOnChosen(run, "send", [&run](velkor::Recorder& recorder) {
    return velkor::fleet::SendRaw(recorder, run.password, run.options.message, *run.audit);
  });
}

}  // namespace velkorctl::send
