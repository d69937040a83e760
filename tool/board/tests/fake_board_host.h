// SPDX-License-Identifier: Apache-2.0
// A board host that draws nothing: it queues what the board posts and
// runs it when the test pumps (the test's thread is the user-interface
// thread), counts the redraws, keeps the message boxes and answers the
// file dialogs and files from what the test set. Config.ini is read through
// the SimpleIni profile. Also a listing feed the test drives.
#ifndef DORVANE_BOARD_TESTS_FAKE_BOARD_HOST_H_
#define DORVANE_BOARD_TESTS_FAKE_BOARD_HOST_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tool/board/board_host.h"
#include "tool/board/board_parts.h"

namespace dorvane::board::testing {

class FakeBoardHost : public BoardHost {
 public:
  void Post(std::function<void()> task) override;
  void LinesChanged() override { ++linesChanged; }
  void StateChanged() override { ++stateChanged; }
  void HistoryChanged() override { ++historyChanged; }
  void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }
  std::optional<std::string> ChooseRosterFile() override { return rosterChoice; }
  std::optional<std::string> ChooseExportFile() override { return exportChoice; }
  velkor::Result<std::string> ReadFile(const std::string& path) override;
  velkor::Status WriteFile(const std::string& path, const std::string& bytes) override;
  std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                               const std::string& path) override;
  std::string Utf8ToAnsi(const std::string& text) override { return text; }
  std::string AnsiToUtf8(const std::string& text) override { return text; }
  long long UtcMilliseconds() override { return utcMs; }
  std::string LocalTimeText(long long ms) override { return "T" + std::to_string(ms); }

  // Runs what was posted until until() holds, at most 10 s: false when it
  // did not come to hold.
  bool PumpUntil(const std::function<bool()>& until);
  // Runs what is queued now and what it posts, until nothing has been
  // posted for a moment.
  void PumpQuiet();

  int linesChanged = 0;
  int stateChanged = 0;
  int historyChanged = 0;
  std::vector<std::string> boxes;
  std::optional<std::string> rosterChoice;
  std::optional<std::string> exportChoice;
  std::map<std::string, std::string> files;  // path -> bytes; a missing one cannot be read
  std::optional<velkor::Status> writeFailure;
  long long utcMs = 1000;

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// Listings the test hands in, from the test's thread.
class FakeFeed : public ListingFeed {
 public:
  void Start(Watchers watchers) override { watchers_ = std::move(watchers); started = true; }
  void Stop() override { stopped = true; }
  void Send(const std::vector<velkor::ListedDevice>& listing) { watchers_.onListing(listing); }
  void Fail(const velkor::Status& why) { watchers_.onTrouble(why); }
  bool started = false;
  bool stopped = false;

 private:
  Watchers watchers_;
};

}  // namespace dorvane::board::testing

#endif  // DORVANE_BOARD_TESTS_FAKE_BOARD_HOST_H_
