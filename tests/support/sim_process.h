// Starts recorder-sim for a test and stops it (by its process id) when the
// test ends, so nothing is left running. The Windows build, under wine,
// starts the native Linux simulator (sim_process_win32.cc).
#ifndef VELKOR_TESTS_SIM_PROCESS_H_
#define VELKOR_TESTS_SIM_PROCESS_H_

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
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Waits until the simulator prints that it listens; false after 10 s.
  bool WaitUntilListening();
#if !defined(_WIN32)
  pid_t pid() const { return pid_; }
#endif

 private:
  void Stop();

#if defined(_WIN32)
  // The connection over which the simulator's keeper hands us its output;
  // closing it ends the simulator.
  std::uintptr_t lifeline_ = ~std::uintptr_t{0};
#else
  pid_t pid_ = -1;
  int output_ = -1;  // read end of the simulator's standard output
#endif
  std::string seen_;
};

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_SIM_PROCESS_H_
