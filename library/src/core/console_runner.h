// SPDX-License-Identifier: Apache-2.0
// One run of a hidden console: start it, feed it lines, collect what it
// prints on a reader thread, then take the output line by line. Every wait
// is bounded by one deadline on the Env's clock, so a console that hangs
// cannot hang us.
#ifndef VELKOR_CORE_CONSOLE_RUNNER_H_
#define VELKOR_CORE_CONSOLE_RUNNER_H_

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/device_listing.h"
#include "base/status.h"
#include "platform/env.h"

namespace velkor {

// The most output one run keeps. Far above what 32 devices print; a console
// that prints more is ended there, so its output cannot fill the memory.
constexpr size_t kConsoleOutputLimit = 64 * 1024;

class ConsoleRunner {
 public:
  // deadline is a time of env's steady clock; env must outlive the runner.
  ConsoleRunner(platform::Env& env, std::chrono::steady_clock::time_point deadline);
  ~ConsoleRunner() { StopConsole(); }
  ConsoleRunner(const ConsoleRunner&) = delete;
  ConsoleRunner& operator=(const ConsoleRunner&) = delete;

  // Starts the console (commandLine empty) or the program the line names,
  // and the reader thread. Fails, in the OS's words, when it cannot start.
  Status StartConsole(const std::string& commandLine);
  // Writes each line of text of at least 2 characters with the console's
  // line end, once the reader has begun a read since the last call.
  void WriteLines(const std::string& text);
  // Waits for the reader to end (it ends at the output's end, at a chunk
  // that holds "exit", or at kConsoleOutputLimit, which ends the console);
  // false when the deadline passed first.
  bool WaitForReader();
  // The next line of the collected output; call after the reader ended.
  std::string ReadLine();
  // Ends the console, the reader and the collected text.
  void StopConsole();

 private:
  void ReaderLoop();

  platform::Env& env_;
  const std::chrono::steady_clock::time_point deadline_;
  const std::unique_ptr<platform::Console> console_;
  const std::unique_ptr<platform::Event> ready_;
  std::thread reader_;
  std::atomic<bool> readerDone_{false};      // the reader has ended
  std::atomic<bool> readerFinished_{false};  // ... because the output was complete
  std::atomic<bool> stopReader_{false};
  std::atomic<bool> outputFull_{false};  // ... because the output reached the limit
  std::mutex collectedMutex_;
  std::string collected_;
};

}  // namespace velkor

#endif  // VELKOR_CORE_CONSOLE_RUNNER_H_
