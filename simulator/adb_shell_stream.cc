// SPDX-License-Identifier: Apache-2.0
// "shell:CMD" runs one command and closes; "shell:" reads command lines
// until "exit".
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "adb_shell.h"
#include "adb_streams.h"

namespace recsim {
namespace {

class ShellStream : public AdbStream {
 public:
  ShellStream(AdbConnection& connection, std::uint32_t local_id,
              std::uint32_t remote_id, std::string command)
      : AdbStream(connection, local_id, remote_id),
        command_(std::move(command)) {}

  void Begin() override {
    if (command_.empty()) return;  // interactive: wait for lines
    Carry(adb::RunShellCommand(command_));
    Close();
  }

  void OnData(std::string_view bytes) override {
    if (!command_.empty()) return;  // a command's stream takes no input
    for (const adb::ShellOutcome& outcome : interactive_.Feed(bytes)) {
      if (Carry(outcome)) {
        Close();
        return;
      }
    }
  }

 private:
  // Carries out one command's effects; true for "exit".
  bool Carry(const adb::ShellOutcome& outcome) {
    AdbDevice& device = connection().device();
    if (outcome.ran) device.service().CountAdb(AdbEvent::kShellCommand);
    if (outcome.enable_service) device.EnableService();
    Write(outcome.output);
    return outcome.exit;
  }

  const std::string command_;
  adb::InteractiveShell interactive_;
};

}  // namespace

std::shared_ptr<AdbStream> MakeShellStream(AdbConnection& connection,
                                           std::uint32_t local_id,
                                           std::uint32_t remote_id,
                                           std::string command) {
  return std::make_shared<ShellStream>(connection, local_id, remote_id,
                                       std::move(command));
}

}  // namespace recsim
