// SPDX-License-Identifier: Apache-2.0
// Argument lines by the Windows rules: any line splits, and any argument
// quoted by us splits back into itself.
#include "base/command_line.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments = velkor::SplitCommandLine(line);
  velkor::fuzz::Require(velkor::SplitCommandLine(velkor::JoinCommandLine(arguments)) == arguments);
  // The whole input as one argument (a zero byte ends a command line, so
  // it is left out).
  std::string argument = line.substr(0, line.find('\0'));
  std::vector<std::string> back = velkor::SplitCommandLine(velkor::QuoteArgument(argument));
  if (!argument.empty()) velkor::fuzz::Require(back == std::vector<std::string>{argument});
  return 0;
}
