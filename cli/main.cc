// velkorctl: configures every attached recorder at once from the command
// line. The run itself lives in app.cc; this file hands it the real world.
#include <filesystem>
#include <iostream>

#include "adb_fleet.h"
#include "app.h"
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
  std::string self = env.ExecutablePath();
  context.programDirectory = self.substr(0, self.find_last_of(context.windows ? "\\/" : "/"));
  context.fileExists = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
  };
  context.makeFleet = [&env](const AdbProgram& adb) { return MakeAdbFleet(env, adb); };
  context.watchInterrupts = [](RecorderFleet& fleet) -> std::shared_ptr<void> {
    return std::make_shared<InterruptWatch>([&fleet] { fleet.RemoveAllForwards(); });
  };
  return RunVelkorctl(arguments, context);
}
