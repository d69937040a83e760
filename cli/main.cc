// SPDX-License-Identifier: Apache-2.0
// velkorctl: configures every attached recorder at once from the command
// line. The run itself lives in app.cc; this file hands it the real world.
#include <filesystem>
#include <iostream>

#include "app.h"
#include "fleet/adb_source.h"
#include "host.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  using namespace velkorctl;
  velkor::platform::Env& env = velkor::platform::DefaultEnv();
  auto sockets = env.StartSocketLayer();
  std::vector<std::string> arguments(argv + 1, argv + argc);

  AppContext context;
#if defined(_WIN32)
  context.windows = true;
#endif
  context.out = &std::cout;
  context.err = &std::cerr;
  context.progressOnTerminal = StandardErrorIsTerminal();
  context.getenv = EnvironmentValue;
  context.readFile = ReadWholeFile;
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
  context.watchInterrupts = [](velkor::fleet::RecorderSource& source) -> std::shared_ptr<void> {
    return std::make_shared<InterruptWatch>([&source] { source.RemoveAllForwards(); });
  };
  return ExitStatus(RunVelkorctl(arguments, context));
}
