// SPDX-License-Identifier: Apache-2.0
// The Qt host's claim of a recorder is velkor's own, in the user's runtime
// folder: a recorder that another program claimed is not written, one that
// is free is claimed by "Dorvane" for the write, and a runtime folder that
// cannot be used is told with its reason.
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <optional>
#include <string>

#include "core/recorder_claim.h"
#include "host_fixture.h"
#include "platform/env.h"

namespace dorvane::qt::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs the event loop until done() or the time is up; done()'s last answer.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) QTest::qWait(10);
  return done();
}

velkor::Result<velkor::RecorderClaim> Claim(const std::string& program) {
  velkor::ClaimRequest request;
  request.serial = "FAKE0001";
  request.program = program;
  return velkor::ClaimRecorder(velkor::platform::DefaultEnv(), request);
}

class ClaimTest : public HostTest {
 protected:
  void SetUp() override {
    Start();
    LogIn();
    ASSERT_TRUE(WaitFor([this] { return lib_.CountOf("Init_Device") == 1 && boxes_.size() == 1; }));
    Forget();
  }
  // Sets the clock and waits until the dialog has said how it went.
  void SetClock() {
    Click(IDC_TIME_SYNC);
    ASSERT_TRUE(WaitFor([this] { return !boxes_.empty(); }));
  }

  TempDir runtime_;
  velkor::testing::ScopedEnv runtimeFolder_{"XDG_RUNTIME_DIR", runtime_.path()};
  const std::string pid_ = std::to_string(::getpid());
};

TEST_F(ClaimTest, ARecorderClaimedByAnotherProgramIsNotWritten) {
  velkor::Result<velkor::RecorderClaim> other = Claim("velkorctl");
  ASSERT_TRUE(other.ok()) << other.status().ToString();
  SetClock();
  EXPECT_THAT(BoxTexts(), ElementsAre(QString::fromStdString("zh:claim_busy FAKE0001 velkorctl, pid " + pid_)));
  EXPECT_EQ(lib_.CountOf("SyncDevTime"), 0);
  EXPECT_THAT(Text(IDC_LOG).toStdString(), HasSubstr("zh:not_claimed"));
}

TEST_F(ClaimTest, AFreeRecorderIsClaimedByDorvaneForTheWriteAndFreedAfterIt) {
  std::optional<velkor::Status> duringTheWrite;
  lib_.onCall = [&](const dorvane::testing::FakeLibrary::Call& call) {
    if (call.function == "SyncDevTime") duringTheWrite = Claim("velkorctl").status();
  };
  SetClock();
  lib_.onCall = nullptr;
  ASSERT_TRUE(duringTheWrite.has_value());
  EXPECT_EQ(duringTheWrite->cause(), velkor::Cause::kRecorderBusy);
  EXPECT_THAT(duringTheWrite->message(), HasSubstr("(Dorvane, pid " + pid_ + ")"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].text.startsWith(QStringLiteral("zh:sync_suc"))) << boxes_[0].text.toStdString();
  const velkor::Result<velkor::RecorderClaim> after = Claim("velkorctl");
  EXPECT_TRUE(after.ok()) << after.status().ToString();
}

TEST_F(ClaimTest, ARuntimeFolderThatCannotBeUsedIsToldAndNothingIsWritten) {
  // The claims' folder is a file: no claim can be made in it.
  dorvane::testing::WriteFile(runtime_.File("velkor"), "");
  SetClock();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_THAT(boxes_[0].text.toStdString(), HasSubstr("zh:claim_failed FAKE0001 "));
  EXPECT_THAT(boxes_[0].text.toStdString(), HasSubstr(runtime_.File("velkor")));
  EXPECT_EQ(lib_.CountOf("SyncDevTime"), 0);
}

}  // namespace
}  // namespace dorvane::qt::testing
