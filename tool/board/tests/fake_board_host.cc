// SPDX-License-Identifier: Apache-2.0
#include "fake_board_host.h"

#include "tool/profile/simpleini_profile.h"

namespace dorvane::board::testing {

// Stands in for the window's message queue and for the disk. Post may be called from any thread
// and puts tasks in a queue under the mutex; the test's thread takes them out in the same order in
// PumpUntil or PumpQuiet. Tasks therefore run only while the test pumps.
void FakeBoardHost::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
  posted_.notify_all();
}

velkor::Result<std::string> FakeBoardHost::ReadFile(const std::string& path) {
  auto file = files.find(path);
  if (file == files.end()) return velkor::Status::Failure(velkor::Cause::kSystem, "opening " + path + ": No such file or directory");
  return file->second;
}

velkor::Status FakeBoardHost::WriteFile(const std::string& path, const std::string& bytes) {
  // A failure set by the test leaves the files as they were.
  if (writeFailure) return *writeFailure;
  files[path] = bytes;
  return velkor::Status::Ok();
}

std::string FakeBoardHost::ReadProfileValue(const std::string& section, const std::string& key,
                                            const std::string& defaultValue, const std::string& path) {
  return profile::ReadValue(section, key, defaultValue, path);
}

bool FakeBoardHost::PumpUntil(const std::function<bool()>& until) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!until()) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // When the wait runs out, the condition gets one last look, as it may hold without a task
      // having run.
      if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return until();
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Run with the mutex released, because a task may itself call Post, which locks it.
    task();
  }
  return true;
}

void FakeBoardHost::PumpQuiet() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The 300 ms start anew after each task.
      if (!posted_.wait_for(lock, std::chrono::milliseconds(300), [this] { return !tasks_.empty(); })) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace dorvane::board::testing
