// SPDX-License-Identifier: Apache-2.0
// The claim that keeps one writer per recorder: real file locks in a
// test's own runtime folder, timed by the fake clock where a wait is long.
#include "core/recorder_claim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fake_env.h"
#include "temp_dir.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velkor {
namespace {

using ::testing::HasSubstr;
using std::chrono::milliseconds;

// The real Env with the runtime folder moved into the test's folder.
class FolderEnv : public platform::EnvWrapper {
 public:
  explicit FolderEnv(std::string folder) : EnvWrapper(platform::DefaultEnv()), folder_(std::move(folder)) {}
  Result<std::string> RuntimeFolder() override { return folder_; }

 private:
  std::string folder_;
};

class RecorderClaimTest : public ::testing::Test {
 protected:
  ClaimRequest Request(const std::string& serial, milliseconds wait, const std::string& program = "velkorctl") {
    return ClaimRequest{serial, program, wait, nullptr, nullptr};
  }

  testing::TempDir folder_;
  // Built from folder_.path(), so folder_ must stay declared above it: members are initialised in
  // order of declaration.
  FolderEnv env_{folder_.path()};
};

TEST(ClaimFileNameTest, EverySerialNamesAFileOfItsOwnInTheFolder) {
  // Letters, digits, "-" and "." stay as they are, and other bytes become "%" with two upper-case
  // hex digits, so ":" gives "%3A". The names ".." and "" get a bare "%" in front, which no
  // escaped byte can produce because two hex digits would follow it.
  struct Case {
    std::string serial;
    const char* file;
  } cases[] = {
      {"emulator-5554", "claim-emulator-5554.lock"},
      {"192.168.1.5:5555", "claim-192.168.1.5%3A5555.lock"},
      {"../etc/x", "claim-..%2Fetc%2Fx.lock"},
      {"a\\b c", "claim-a%5Cb%20c.lock"},
      {"..", "claim-%...lock"},
      {"", "claim-%.lock"},
      {"\xE8\xAE\xB0", "claim-%E8%AE%B0.lock"},
  };
  // The check after this loop needs "%" itself to be escaped. Otherwise "a:b" and "a%3Ab" would
  // both end up as "a%3Ab" and share one lock file.
  for (const Case& c : cases) EXPECT_EQ(ClaimFileName(c.serial), c.file) << c.serial;
  // Escaping keeps two serials apart that differ only where one is escaped.
  EXPECT_NE(ClaimFileName("a:b"), ClaimFileName("a%3Ab"));
}

TEST_F(RecorderClaimTest, ASecondClaimOfTheSameRecorderWaitsForTheFirstAndNamesItsHolder) {
  // Both claims are made by this one process, so the lock must also conflict between two claimants
  // inside a process. The claim lasts as long as first holds it.
  Result<RecorderClaim> first = ClaimRecorder(env_, Request("emulator-5554", milliseconds(0), "Dorvane"));
  ASSERT_TRUE(first.ok()) << first.status().ToString();

  Result<RecorderClaim> second = ClaimRecorder(env_, Request("emulator-5554", milliseconds(0)));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.status().cause(), Cause::kRecorderBusy);
  EXPECT_THAT(second.status().message(),
              HasSubstr("emulator-5554 is being configured by another run (Dorvane, pid " +
                        std::to_string(env_.ProcessId()) + ")"));

  // Another recorder is free all the while.
  EXPECT_TRUE(ClaimRecorder(env_, Request("emulator-5556", milliseconds(0))).ok());

  // Releases the claim early while first is still in scope. The same request that was refused
  // above must now succeed.
  first.value().reset();
  EXPECT_TRUE(ClaimRecorder(env_, Request("emulator-5554", milliseconds(0))).ok());
}

TEST_F(RecorderClaimTest, AWaiterIsToldOnceAndGetsTheClaimWhenTheHolderLetsGo) {
  Result<RecorderClaim> held = ClaimRecorder(env_, Request("R1", milliseconds(0)));
  ASSERT_TRUE(held.ok());
  // The thread uses held by reference, so it has to be joined before held is destroyed. Its delay
  // of 400 ms gives the main thread time to find the recorder taken, well inside the wait of 20 s.
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(400));
    held.value().reset();
  });
  std::vector<std::string> told;
  ClaimRequest request = Request("R1", milliseconds(20000));
  request.onWaiting = [&](const std::string& holder) { told.push_back(holder); };
  Result<RecorderClaim> waited = ClaimRecorder(env_, request);
  // Joined before the assertions, because a failing ASSERT returns from the test and destroying a
  // thread that is still joinable ends the program.
  release.join();
  ASSERT_TRUE(waited.ok()) << waited.status().ToString();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "velkorctl, pid " + std::to_string(env_.ProcessId()));
}

// The wait is bounded by the Env's clock: 30 s of fake time, no real wait.
TEST_F(RecorderClaimTest, TheWaitEndsAtItsBoundWithTheCauseNamed) {
  testing::FakeEnv fake;
  fake.SetRuntimeFolder(folder_.path());
  Result<RecorderClaim> held = ClaimRecorder(fake, Request("R1", milliseconds(0)));
  ASSERT_TRUE(held.ok());
  // Taken after the first claim, so that only the refused one is measured.
  const auto start = fake.SteadyNow();
  Result<RecorderClaim> refused = ClaimRecorder(fake, Request("R1", milliseconds(30000)));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().cause(), Cause::kRecorderBusy);
  EXPECT_THAT(refused.status().message(), HasSubstr("gave up after 30 s, nothing done"));
  // The wait must last the full 30 s and may overrun it by less than two polling steps.
  EXPECT_GE(fake.SteadyNow() - start, milliseconds(30000));
  EXPECT_LT(fake.SteadyNow() - start, milliseconds(30000) + 2 * kClaimPoll);
}

TEST_F(RecorderClaimTest, AStopEndsTheWait) {
  testing::FakeEnv fake;
  fake.SetRuntimeFolder(folder_.path());
  Result<RecorderClaim> held = ClaimRecorder(fake, Request("R1", milliseconds(0)));
  ASSERT_TRUE(held.ok());
  const auto start = fake.SteadyNow();
  ClaimRequest request = Request("R1", milliseconds(30000));
  // Becomes true through the fake clock alone, so the waiting code must move that clock forward
  // between its checks.
  request.stopped = [&] { return fake.SteadyNow() - start >= milliseconds(1000); };
  Result<RecorderClaim> stopped = ClaimRecorder(fake, request);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.status().cause(), Cause::kCancelled);
  // This asks for equality, so a polling step that jumped past the 1000 ms mark would fail here.
  EXPECT_EQ(fake.SteadyNow() - start, milliseconds(1000));
}

TEST_F(RecorderClaimTest, AFolderThatCannotBeUsedIsAFailureNotAWait) {
  FolderEnv missing(folder_.File("no/such/folder"));
  Result<RecorderClaim> claim = ClaimRecorder(missing, Request("R1", milliseconds(5000)));
  ASSERT_FALSE(claim.ok());
  EXPECT_EQ(claim.status().cause(), Cause::kSystem);
  EXPECT_THAT(claim.status().message(), HasSubstr("claiming R1"));
  EXPECT_THAT(claim.status().message(), HasSubstr("no/such/folder"));
}

// Each claim leaves its own note whole, whatever note an earlier holder
// left: a longer one is cut off past the new note, a shorter one written over.
TEST_F(RecorderClaimTest, TheHoldersNoteReplacesWhateverAnEarlierHolderLeft) {
  const std::string file = folder_.File(ClaimFileName("R1"));
  const std::string mine = "velkorctl, pid " + std::to_string(env_.ProcessId());
  for (const std::string& earlier : {std::string("Dorvane, pid 123456789012345678901234567890"), std::string("x"),
                                     std::string(), mine}) {
    SCOPED_TRACE(earlier);
    { std::ofstream(std::filesystem::u8path(file), std::ios::binary | std::ios::trunc) << earlier; }
    Result<RecorderClaim> claim = ClaimRecorder(env_, Request("R1", milliseconds(0)));
    ASSERT_TRUE(claim.ok()) << claim.status().ToString();
    std::ifstream read(std::filesystem::u8path(file), std::ios::binary);
    std::stringstream text;
    text << read.rdbuf();
    EXPECT_EQ(text.str(), mine);
  }
}

#if !defined(_WIN32)
// The claim of a killed holder is free at once: the OS dropped its lock.
TEST_F(RecorderClaimTest, AKilledHoldersClaimIsFreeAtOnce) {
  const std::string file = folder_.File(ClaimFileName("R1"));
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Only system calls between fork and the end: another process holding
    // the lock as a run would.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    for (;;) ::pause();
  }
  bool heldElsewhere = false;
  for (int i = 0; i < 200 && !heldElsewhere; ++i) {
    {
      // Let go before the pause: a probe that held the claim through it
      // would leave the other process only the instant between two probes.
      Result<RecorderClaim> probe = ClaimRecorder(env_, Request("R1", milliseconds(0)));
      heldElsewhere = !probe.ok() && probe.status().cause() == Cause::kRecorderBusy;
    }
    if (!heldElsewhere) std::this_thread::sleep_for(milliseconds(50));
  }
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ASSERT_TRUE(heldElsewhere) << "the other process never held the lock";
  Result<RecorderClaim> after = ClaimRecorder(env_, Request("R1", milliseconds(0)));
  EXPECT_TRUE(after.ok()) << after.status().ToString();
}
#endif

}  // namespace
}  // namespace velkor
