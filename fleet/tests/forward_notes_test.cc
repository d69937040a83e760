// SPDX-License-Identifier: Apache-2.0
// The notes that let a run remove the forwards a killed run left: real
// files in a test's folder, the processes' liveness faked.
#include "fleet/forward_notes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "temp_dir.h"
#include "test_env.h"

namespace velkor::fleet {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Checks how a run notes the forwards it holds and clears those of runs that died. PidEnv decides
// who is alive: the test's own run is process 100, and another process runs only if its id is in
// the live set, while the rest goes to the real environment. A test leaves notes under other ids,
// then passes RemoveLeftByDeadRuns a callback that logs what it was asked to remove, so no adb is
// needed.
class PidEnv : public platform::EnvWrapper {
 public:
  PidEnv() : EnvWrapper(platform::DefaultEnv()) {}
  std::int64_t ProcessId() override { return self; }
  bool ProcessRuns(std::int64_t id) override { return live.count(id) != 0; }

  std::int64_t self = 100;
  std::set<std::int64_t> live;
};

TEST(ForwardNoteTextTest, LinesOfSerialAndPortAndNothingElse) {
  std::map<std::uint16_t, std::string> held{{40001, "emulator-5554"}, {40002, "192.168.1.5:5555"}};
  EXPECT_EQ(ForwardNoteText(held), "emulator-5554\t40001\n192.168.1.5:5555\t40002\n");
  // Two good lines and the unended last one make three. Dropped are a line without a tab, an empty
  // serial, port 0, port 70000 (above the 16-bit limit of 65535) and a port with a letter in it.
  std::vector<NotedForward> parsed = ParseForwardNote(ForwardNoteText(held) +
                                                      "no tab here\n"
                                                      "\t40003\n"
                                                      "R1\t0\n"
                                                      "R1\t70000\n"
                                                      "R1\t4x\n"
                                                      "R2\t40004");  // a last line without its end counts
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[1].serial, "192.168.1.5:5555");
  EXPECT_EQ(parsed[1].port, 40002);
  EXPECT_EQ(parsed[2].serial, "R2");
}

class ForwardNotesTest : public ::testing::Test {
 protected:
  // A note as another run (pid) left it.
  void Leave(std::int64_t pid, const std::map<std::uint16_t, std::string>& held) {
    // The stream is a temporary, so the file is flushed and closed before Leave returns and can be
    // read at once.
    std::ofstream(folder_.File("forwards-" + std::to_string(pid))) << ForwardNoteText(held);
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(folder_.File(name)); }

  velkor::testing::TempDir folder_;
  PidEnv env_;
  // Built from env_ and folder_, so it has to be declared after them.
  ForwardNotes notes_{env_, folder_.path()};
  std::vector<std::string> removed_;
  std::function<Status(const NotedForward&)> remove_ = [this](const NotedForward& f) {
    removed_.push_back(f.serial + ":" + std::to_string(f.port));
    return f.serial == "gone" ? Status::Failure(Cause::kNoDevice, "device 'gone' not found") : Status::Ok();
  };
};

TEST_F(ForwardNotesTest, ARunNotesWhatItHoldsAndNothingOnceItHoldsNothing) {
  notes_.Note({{40001, "a"}});
  // Each note replaces the one before: "a" appears once in the file, not twice.
  notes_.Note({{40001, "a"}, {40002, "b"}});
  EXPECT_EQ(velkor::testing::ReadFile(folder_.File("forwards-100")), "a\t40001\nb\t40002\n");
  notes_.Note({});
  EXPECT_FALSE(Exists("forwards-100"));
}

TEST_F(ForwardNotesTest, OnlyTheForwardsOfDeadRunsAreRemovedAndTheirNotesWithThem) {
  env_.live = {200};
  Leave(200, {{40001, "a"}});                   // running: kept
  Leave(300, {{40002, "b"}, {40003, "gone"}});  // killed; one recorder has gone since
  // Process 200 is alive and holds port 40001, so removing it for this dead run would cut off the
  // live one; only 40004 may go.
  Leave(400, {{40001, "a"}, {40004, "c"}});     // killed; 40001 is the live run's now
  notes_.Note({{40005, "d"}});                  // our own
  std::ofstream(folder_.File("claim-a.lock")) << "velkorctl, pid 300";
  // Neither name is "forwards-" followed by a plain number, so both files must survive, even
  // though the lock names the dead process 300.
  std::ofstream(folder_.File("forwards-12x")) << "x\t40006\n";

  // Three removals are tried, but "gone" fails and is not counted. Its note is deleted all the
  // same, or later runs would keep trying it.
  EXPECT_EQ(notes_.RemoveLeftByDeadRuns(remove_), 2);
  EXPECT_THAT(removed_, UnorderedElementsAre("b:40002", "gone:40003", "c:40004"));
  EXPECT_TRUE(Exists("forwards-200"));
  EXPECT_FALSE(Exists("forwards-300"));
  EXPECT_FALSE(Exists("forwards-400"));
  // Process 100 is not in the live set, so a run has to spare its own note without asking whether
  // it is alive.
  EXPECT_TRUE(Exists("forwards-100"));
  EXPECT_TRUE(Exists("claim-a.lock"));
  EXPECT_TRUE(Exists("forwards-12x"));

  removed_.clear();
  EXPECT_EQ(notes_.RemoveLeftByDeadRuns(remove_), 0) << "a second run finds nothing left";
  EXPECT_TRUE(removed_.empty());
}

TEST_F(ForwardNotesTest, AFolderThatCannotBeReadRemovesNothing) {
  ForwardNotes missing(env_, folder_.File("no-such-folder"));
  EXPECT_EQ(missing.RemoveLeftByDeadRuns(remove_), 0);
  EXPECT_TRUE(removed_.empty());
}

}  // namespace
}  // namespace velkor::fleet
