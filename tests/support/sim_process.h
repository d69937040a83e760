// SPDX-License-Identifier: Apache-2.0
// recorder-sim for a test: started with the test's options, its output read
// for the addresses it listens on, and stopped (by its process, never by
// name) when the test ends, so nothing is left running. The Windows build,
// under wine, starts the native Linux simulator (sim_process_win32.cc).
#ifndef VELKOR_TESTS_SIM_PROCESS_H_
#define VELKOR_TESTS_SIM_PROCESS_H_

#include <chrono>
#include <cstdint>
#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <string>
#include <vector>

namespace velkor::testing {

class SimProcess {
 public:
  // Starts the simulator with the options; unless told otherwise, waits
  // (at most 10 s) until it says it listens. Throws when it cannot start.
  explicit SimProcess(const std::vector<std::string>& options, bool waitUntilListening = true);
  ~SimProcess();  // Stop()
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Waits (at most 10 s) until the simulator prints that its TCP endpoint
  // listens, and keeps the port; false when it does not.
  bool WaitUntilListening();
  // The same for its debug bridge endpoint (with --adb-port).
  bool WaitAdbDevice();
  int port() const { return port_; }
  int adbPort() const { return adbPort_; }

  // Ends the simulator as a user would (it cleans up), killing it when that
  // takes more than 5 s. The exit status when it exited by itself; -1 when
  // it had to be killed, was stopped before, or the status is not known
  // (under wine).
  int Stop();

 private:
  // The platform's part.
  void StartProgram(const std::vector<std::string>& options);
  // Appends what the simulator printed to seen_, waiting at most limit;
  // false when nothing came or its output ended.
  bool ReadOutput(std::chrono::milliseconds limit);
  // Waits for a line starting with prefix and takes the port after its
  // last colon.
  bool WaitForLine(const std::string& prefix, int* port);

#if defined(_WIN32)
  // The connection over which the simulator's keeper hands us its output;
  // closing it ends the simulator.
  std::uintptr_t lifeline_ = ~std::uintptr_t{0};
#else
  pid_t pid_ = -1;
  int output_ = -1;  // read end of the simulator's standard output
#endif
  std::string seen_;
  int port_ = 0;
  int adbPort_ = 0;
};

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_SIM_PROCESS_H_
