// SPDX-License-Identifier: Apache-2.0
#include "core/console_runner.h"

namespace velkor {

ConsoleRunner::ConsoleRunner(platform::Env& env, std::chrono::steady_clock::time_point deadline)
    : env_(env), deadline_(deadline), console_(env.NewConsole()), ready_(env.NewEvent()) {}

Status ConsoleRunner::StartConsole(const std::string& commandLine) {
  Status started = console_->Start(commandLine);
  if (started.ok()) reader_ = std::thread([this] { ReaderLoop(); });
  return started;
}

void ConsoleRunner::ReaderLoop() {
  char buffer[1024];
  for (;;) {
    if (stopReader_ || env_.SteadyNow() >= deadline_) break;
    ready_->Set();  // a read begins: the next lines may go out
    // Short waits, so that a stop or the deadline ends the reader even while
    // the console's children keep the pipe open without writing; each wait
    // counts as a read begun, so a console that prints nothing (a POSIX
    // shell does not echo) does not hold the next lines back.
    Result<size_t> count = console_->Read(buffer, sizeof buffer, std::chrono::milliseconds(100));
    if (!count.ok() && count.status().cause() == Cause::kTimedOut) continue;
    if (!count.ok()) {
      readerFinished_ = true;  // the output ended (or cannot be read any more)
      break;
    }
    std::string chunk(buffer, count.value());
    bool full;
    {
      std::lock_guard<std::mutex> lock(collectedMutex_);
      collected_ += chunk.substr(0, kConsoleOutputLimit - collected_.size());
      full = collected_.size() >= kConsoleOutputLimit;
    }
    if (full) {
      // What came so far counts; the rest is never read, and the caller's
      // thread ends the console (it may be writing to it now).
      outputFull_ = true;
      readerFinished_ = true;
      break;
    }
    if (chunk.find("exit") != std::string::npos) {
      readerFinished_ = true;
      break;
    }
  }
  readerDone_ = true;
  ready_->Set();  // nobody waits for a reader that has ended
}

void ConsoleRunner::WriteLines(const std::string& text) {
  if (text.size() < 2) return;
  if (!ready_->WaitUntil(deadline_)) return;
  if (readerDone_) return;
  std::string rest = text;
  for (;;) {
    size_t end = rest.find('\n');
    std::string line = rest.substr(0, end);
    if (line.size() >= 2) (void)console_->Write(line + env_.ConsoleLineEnd());
    if (end == std::string::npos || end == 0) break;
    rest.erase(0, end + 1);
  }
}

bool ConsoleRunner::WaitForReader() {
  // The reader watches the deadline itself, so this join is bounded.
  if (reader_.joinable()) reader_.join();
  if (outputFull_) console_->Terminate();
  return readerFinished_;
}

std::string ConsoleRunner::ReadLine() {
  std::lock_guard<std::mutex> lock(collectedMutex_);
  if (collected_.empty()) return {};
  return TakeLine(collected_);
}

void ConsoleRunner::StopConsole() {
  if (reader_.joinable()) {
    (void)console_->Write("exit" + env_.ConsoleLineEnd());
    stopReader_ = true;
    reader_.join();
  }
  console_->Terminate();
  std::lock_guard<std::mutex> lock(collectedMutex_);
  collected_.clear();
}

}  // namespace velkor
