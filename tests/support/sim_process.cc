// SPDX-License-Identifier: Apache-2.0
#include "sim_process.h"

#include <stdexcept>

namespace velkor::testing {

// Starts the simulator and learns its ports by searching the output gathered in seen_. Both waits
// go through WaitForLine, which asks ReadOutput for more text until a whole line is there. Nothing
// is removed from seen_, so the two waits can run in either order.
SimProcess::SimProcess(const std::vector<std::string>& options, bool waitUntilListening) {
  StartProgram(options);
  if (waitUntilListening && !WaitUntilListening()) {
    Stop();  // a constructor that throws gets no destructor
    throw std::runtime_error("recorder-sim did not start listening");
  }
}

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::WaitUntilListening() { return WaitForLine("recorder-sim listening on ", &port_); }

bool SimProcess::WaitAdbDevice() { return WaitForLine("recorder-sim adb device on ", &adbPort_); }

bool SimProcess::WaitForLine(const std::string& prefix, int* port) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    const std::size_t at = seen_.find(prefix);
    // Until its newline arrives the line may be cut inside the number, so it counts as not found;
    // a line ending in ":4321" then gives 4321.
    const std::size_t end = at == std::string::npos ? at : seen_.find('\n', at);
    if (end != std::string::npos) {
      const std::string line = seen_.substr(at, end - at);
      *port = std::stoi(line.substr(line.rfind(':') + 1));
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !ReadOutput(left)) return false;
  }
}

}  // namespace velkor::testing
