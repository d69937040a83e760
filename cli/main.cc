// SPDX-License-Identifier: Apache-2.0
// velkorctl: configures every attached recorder at once from the command
// line. The run itself lives in app.cc; this file hands it the real world.
#include <filesystem>
#include <iostream>

#include "app.h"
#include "fleet/adb_source.h"
#include "host.h"
#include "password.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  using namespace velkorctl;
  // First of all, before any thread or program starts: the password leaves
  // the environment, which adb and the adb server it may leave running
  // would otherwise inherit and keep. From here on it is only in memory.
  const std::optional<std::string> password = TakeEnvironmentValue(kPasswordVariable);

  velkor::platform::Env& env = velkor::platform::DefaultEnv();
  auto sockets = env.StartSocketLayer();
  std::vector<std::string> arguments = ProgramArguments(argc, argv);

  AppContext context;
#if defined(_WIN32)
  context.windows = true;
#endif
  context.out = &std::cout;
  context.err = &std::cerr;
  context.progressOnTerminal = StandardErrorIsTerminal();
  context.getenv = [password](const char* name) -> std::optional<std::string> {
    if (std::string(name) == kPasswordVariable) return password;
    return EnvironmentValue(name);
  };
  context.readFile = ReadWholeFile;
  context.filePermissions = FilePermissions;
  context.standardInputLine = StandardInputLine;
  if (StandardErrorIsTerminal()) {
    context.prompt = [] { return PromptWithoutEcho("Recorder password: "); };
  }
  context.hostUser = HostUserName();
  // Without its own path velkorctl looks for adb only where --adb or PATH say.
  velkor::Result<std::string> self = env.ExecutablePath();
  if (self.ok()) context.programDirectory = velkor::FolderOf(self.value(), context.windows ? '\\' : '/');
  context.fileExists = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
  };
  context.makeSource = [&env](const velkor::AdbPlace& adb) { return velkor::fleet::MakeAdbSource(env, adb); };
  context.watchInterrupts = [](velkor::fleet::RecorderSource& source,
                                velkor::fleet::StopRequest& stop) -> std::shared_ptr<void> {
    return std::make_shared<InterruptWatch>([&stop](int signal) { stop.Request(signal); },
                                            [&source] { source.RemoveAllForwards(); });
  };
  return ExitStatus(RunVelkorctl(arguments, context));
}
