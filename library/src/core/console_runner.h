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

#include "platform/env.h"

namespace velkor {

// Takes the first line off text: the text before the first LF without a CR
// before it, or all of text when it holds no LF.
std::string TakeLine(std::string& text);

class ConsoleRunner {
 public:
  // deadline is a time of env's steady clock; env must outlive the runner.
  ConsoleRunner(platform::Env& env, std::chrono::steady_clock::time_point deadline);
  ~ConsoleRunner() { StopConsole(); }
  ConsoleRunner(const ConsoleRunner&) = delete;
  ConsoleRunner& operator=(const ConsoleRunner&) = delete;

  // Starts the console (commandLine empty) or the program the line names,
  // and the reader thread.
  bool StartConsole(const std::string& commandLine);
  // Writes each line of text of at least 2 characters with the console's
  // line end, once the reader has begun a read since the last call.
  void WriteLines(const std::string& text);
  // Waits for the reader to end (it ends at the output's end, or at a chunk
  // that holds "exit"); false when the deadline passed first.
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
  std::mutex collectedMutex_;
  std::string collected_;
};

}  // namespace velkor

#endif  // VELKOR_CORE_CONSOLE_RUNNER_H_
