// SPDX-License-Identifier: Apache-2.0
// Every write to a recorder runs while the recorder's claim is held, so
// Dorvane and velkorctl never write to one recorder at once: held for the
// library call (or the copy) and no longer, nothing written while another
// program holds it or when it cannot be claimed, and the user told why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tool/core/texts.h"
#include "dialog_fixture.h"

namespace dorvane::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Clicks each button in kWrites through the same four tests: success, failure, a claim held by
// another program and a claim that cannot be made. SetUp logs in, readies the inputs and then
// hooks the fake library and host, so that the claims held at each library call and each box are
// copied at that moment; HeldDuringTheWrite() picks out the copies that belong to the write. The
// other fixtures cover reads, the choice of recorder, a missing serial and the delivered texts.
// The held claims are a multiset, so claiming one recorder twice would not equal the single entry
// below.
const std::multiset<std::string> kHeldFake0001 = {"FAKE0001"};

// One write of the dialog.
struct WriteCase {
  // Also becomes the test's name suffix at the instantiation below, so it must be unique and made
  // of letters, digits or underscores.
  const char* name;
  int button;
  // The library functions that make the write; none for the photo, which
  // is adb's push.
  std::vector<std::string> functions;
  // The log's name of the write in the fixture's Chinese texts.
  const char* what;
  // Makes the write fail (the recorder refuses, does not answer, adb fails).
  std::function<void(FakeLibrary&, FakeHost&)> fail;
  // Whether success is told in a box; the message console shows the reply
  // in its own box instead.
  bool toldInABox = true;
};

// GoogleTest finds this by argument type and prints the name for a failing case; without it the
// struct would be printed as raw bytes.
void PrintTo(const WriteCase& write, std::ostream* out) { *out << write.name; }

void PutFaceInfo(FakeHost& host) {
  const std::map<int, std::string> filled = {
      {IDC_FACE_NAME, "Zhang San"},       {IDC_FACE_BIRTHDAY, "1990-01-02"}, {IDC_FACE_ID_CARD, "110101199001020011"},
      {IDC_FACE_NATIVE_PLACE, "Beijing"}, {IDC_FACE_TELEPHONE, "13800000000"}, {IDC_FACE_ID_CARD_ADDR, "Street 1"},
      {IDC_FACE_LIVE_ADDR, "Street 2"},   {IDC_FACE_EDUCATION, "Bachelor"},
  };
  for (const auto& [id, text] : filled) host.texts[id] = text;
}

// Built before any fixture exists, so the fail functions capture nothing and are handed the
// running test's library and host instead. The first three writes fail in their own library
// function, the message writes by finding no reply, and the photo through adb's exit code.
const WriteCase kWrites[] = {
    {"Record", IDC_SET_INFO, {"WriteZFYInfo"}, "zh:set_info", [](FakeLibrary& lib, FakeHost&) {
       lib.writeInfo = {false, 3};
     }},
    {"Clock", IDC_TIME_SYNC, {"SyncDevTime"}, "zh:clock", [](FakeLibrary& lib, FakeHost&) { lib.sync = {false, 6}; }},
    {"UdiskMode", IDC_STORAGE_MODE, {"SetMSDC"}, "zh:msdc", [](FakeLibrary& lib, FakeHost&) { lib.msdc = {false, 2}; }},
    {"Password", IDC_MODIFY_PASSWORD, {"VELKOR_API_SendMsg", "VELKOR_API_RecvMsg"}, "zh:password",
     [](FakeLibrary& lib, FakeHost&) { lib.replies.clear(); }},
    {"FaceInformation", IDC_SEND_FACE_INFO, {"VELKOR_API_SendMsg", "VELKOR_API_RecvMsg"}, "zh:face",
     [](FakeLibrary& lib, FakeHost&) { lib.replies.clear(); }},
    {"RawMessage", IDC_SEND_RAW, {"VELKOR_API_SendMsg", "VELKOR_API_RecvMsg"}, "zh:raw",
     [](FakeLibrary& lib, FakeHost&) { lib.replies.clear(); }, false},
    {"Photo", IDC_UPLOAD_PHOTO, {}, "zh:upload", [](FakeLibrary&, FakeHost& host) {
       host.pushRun = {RunOutcome::kExited, 1, "", "adb: error: failed to copy: no space left\n"};
     }},
};

class ClaimedWriteTest : public DialogTest, public ::testing::WithParamInterface<WriteCase> {
 protected:
  void SetUp() override {
    Start();
    LogIn();
    host_.texts[IDC_DEVICE_ID] = "D-0001";
    host_.texts[IDC_OLD_PASSWORD] = "123456";
    host_.texts[IDC_NEW_PASSWORD] = host_.texts[IDC_CONFIRM_PASSWORD] = "654321";
    PutFaceInfo(host_);
    // The raw console claims for a message that writes, so the request must be one: SetMSDC here,
    // unlike the GetDevInfo that ReadsTakeNoClaim sends without a claim.
    host_.texts[IDC_RAW_REQUEST] = R"({"method":"SetMSDC","request":true,"seq":1})";
    // The photo goes to the folder the face information's reply named.
    lib_.replies.push_back(std::string("{\"data\":{\"absolute\":\"/sdcard/face/1\"},\"errCode\":200}"));
    host_.Click(IDC_SEND_FACE_INFO);
    ASSERT_EQ(dlg_.UploadDir(), "/sdcard/face/1");
    // Each write finds its answer (a refusal where a case makes it fail).
    lib_.replies.push_back(std::string("{\"errCode\":200}"));
    host_.fileChoices.push_back(std::string("/home/u/a.jpg"));
    Forget();
    host_.claims.clear();
    host_.runs.clear();
    // Cleared together with runs: entry i of one belongs to entry i of the other, and
    // HeldDuringTheWrite() indexes both with the same i.
    host_.heldAtRuns.clear();
    // Hooked in after the login and the face information sent above, so that these leave no copies
    // behind. The held set is copied at the call, since the claim is gone again when the click
    // returns.
    lib_.onCall = [this](const FakeLibrary::Call& call) { heldAtCalls_[call.function].push_back(host_.held); };
    host_.onBox = [this] { heldAtBoxes_.push_back(host_.held); };
  }

  // The claims held while the write's library calls ran, or the copy.
  std::vector<std::multiset<std::string>> HeldDuringTheWrite() {
    // Gathers one entry per library call of the write and one per adb push. A claim released
    // between a message's send and its receive would show as an empty set among the entries.
    std::vector<std::multiset<std::string>> held;
    for (const std::string& function : GetParam().functions) {
      // A function that was not called gets an empty list from operator[] and adds nothing; the
      // callers therefore check that the result is not empty.
      for (const auto& atCall : heldAtCalls_[function]) held.push_back(atCall);
    }
    for (std::size_t i = 0; i < host_.runs.size(); ++i) {
      for (const std::string& argument : host_.runs[i]) {
        if (argument == "push") held.push_back(host_.heldAtRuns[i]);
      }
    }
    return held;
  }

  std::map<std::string, std::vector<std::multiset<std::string>>> heldAtCalls_;
  std::vector<std::multiset<std::string>> heldAtBoxes_;
};

TEST_P(ClaimedWriteTest, TheClaimIsHeldForTheWriteAndReleasedBeforeTheUserIsTold) {
  host_.Click(GetParam().button);
  EXPECT_THAT(host_.claims, ElementsAre("FAKE0001"));
  const auto held = HeldDuringTheWrite();
  // Each() also accepts an empty list, so a click that wrote nothing would pass the next check
  // without this one.
  ASSERT_THAT(held, Not(IsEmpty())) << "the write was made";
  EXPECT_THAT(held, Each(kHeldFake0001));
  EXPECT_THAT(host_.held, IsEmpty());
  if (!GetParam().toldInABox) {
    EXPECT_EQ(host_.texts[IDC_RAW_REPLY], "{\"errCode\":200}") << "the reply is shown";
    return;
  }
  ASSERT_THAT(heldAtBoxes_, Not(IsEmpty())) << "the outcome is shown";
  EXPECT_THAT(heldAtBoxes_, Each(IsEmpty())) << "no claim waits on a box the user may leave open";
}

TEST_P(ClaimedWriteTest, AFailedWriteReleasesTheClaimToo) {
  GetParam().fail(lib_, host_);
  host_.Click(GetParam().button);
  EXPECT_THAT(HeldDuringTheWrite(), AllOf(Not(IsEmpty()), Each(kHeldFake0001)));
  EXPECT_THAT(host_.held, IsEmpty());
  EXPECT_THAT(heldAtBoxes_, AllOf(Not(IsEmpty()), Each(IsEmpty())));
  // The next write claims it again.
  host_.fileChoices.push_back(std::string("/home/u/a.jpg"));
  // The failure is still in force, so the second click shows that a released claim can be taken
  // again, not that the write succeeds.
  host_.Click(GetParam().button);
  EXPECT_THAT(host_.claims, ElementsAre("FAKE0001", "FAKE0001"));
  EXPECT_THAT(host_.held, IsEmpty());
}

TEST_P(ClaimedWriteTest, ARecorderClaimedElsewhereIsNotWrittenAndTheUserIsToldByWhom) {
  host_.claimedElsewhere["FAKE0001"] = "velkorctl, pid 4242";
  host_.Click(GetParam().button);
  EXPECT_THAT(lib_.calls, IsEmpty());
  EXPECT_THAT(host_.runs, IsEmpty());
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:claim_busy FAKE0001 velkorctl, pid 4242"));
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr(std::string("zh:not_claimed ") + GetParam().what));
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr("zh:claim_busy FAKE0001 velkorctl, pid 4242"));
  EXPECT_TRUE(host_.IsEnabled(IDC_LOGOUT)) << "still logged in";
}

TEST_P(ClaimedWriteTest, AClaimThatCannotBeMadeIsShownWithItsReasonAndNothingIsWritten) {
  host_.claimFailure = velkor::Status::Failure(velkor::Cause::kSystem,
                                               "claiming FAKE0001: making /run/user/1000/velkor: Permission denied");
  host_.Click(GetParam().button);
  EXPECT_THAT(lib_.calls, IsEmpty());
  EXPECT_THAT(host_.runs, IsEmpty());
  EXPECT_THAT(host_.BoxTexts(),
              ElementsAre("zh:claim_failed FAKE0001 claiming FAKE0001: making /run/user/1000/velkor: Permission denied"));
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr(std::string("zh:not_claimed ") + GetParam().what));
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, ClaimedWriteTest, ::testing::ValuesIn(kWrites),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

class ClaimTest : public DialogTest {};

TEST_F(ClaimTest, ReadsTakeNoClaim) {
  Start();
  LogIn();
  // Held elsewhere on purpose: a read that tried to claim would be refused and show a box, so the
  // empty claims and boxes below mean that none tried.
  host_.claimedElsewhere["FAKE0001"] = "velkorctl, pid 4242";
  host_.texts[IDC_RAW_REQUEST] = "{\"method\":\"GetDevInfo\"}";
  lib_.replies.push_back(std::string("{\"errCode\":200}"));
  for (int button : {IDC_GET_INFO, IDC_GET_ID_CODE, IDC_GET_BATTERY, IDC_GET_RESOLUTION, IDC_SEND_RAW}) {
    host_.Click(button);
  }
  EXPECT_THAT(host_.claims, IsEmpty());
  EXPECT_THAT(host_.BoxTexts(), IsEmpty());
}

TEST_F(ClaimTest, TheClaimNamesTheRecorderLoggedIntoAmongSeveral) {
  lib_.connectResult = 1;
  host_.adbRun.output = "List of devices attached\nFAKE0001\tdevice\nFAKE0002\tdevice\n\n";
  Start();
  host_.PickRecorder(1);
  LogIn();
  // A claim that named the first recorder instead of the picked one would be refused here, and
  // SyncDevTime would not run.
  host_.claimedElsewhere["FAKE0001"] = "velkorctl, pid 4242";
  host_.Click(IDC_TIME_SYNC);
  EXPECT_THAT(host_.claims, ElementsAre("FAKE0002"));
  EXPECT_EQ(lib_.CountOf("SyncDevTime"), 1);
}

TEST_F(ClaimTest, AHolderThatLeftNoNoteIsShownAsUnknown) {
  Start();
  LogIn();
  host_.claimedElsewhere["FAKE0001"] = "";
  host_.Click(IDC_TIME_SYNC);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:claim_busy FAKE0001 ?"));
}

TEST_F(ClaimTest, WithNoRecorderKnownNothingIsClaimedOrWritten) {
  host_.adbRun.output = "List of devices attached\n\n";
  Start();
  // adb lists no recorder and nobody has logged in, so there is no serial to name the claim by.
  // With the face fields filled, what stops the click is that missing serial and not an empty
  // field.
  PutFaceInfo(host_);
  host_.Click(IDC_SEND_FACE_INFO);
  EXPECT_THAT(host_.claims, IsEmpty());
  EXPECT_THAT(lib_.calls, IsEmpty());
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:claim_no_serial"));
  EXPECT_THAT(host_.texts[IDC_LOG], HasSubstr("zh:not_claimed zh:face zh:claim_no_serial"));
}

// The delivered texts, as a user reads them.
class DeliveredClaimTextTest : public DialogTest {
 protected:
  void SetUp() override {
    // Must be in place before OnInitDialog, so that the boxes and the log are worded by the
    // delivered file.
    std::filesystem::copy_file(DORVANE_DELIVERED_CONFIG, ConfigPath());
    dlg_.OnInitDialog();
    LogIn();
  }
};

TEST_F(DeliveredClaimTextTest, TheBusyRecorderIsToldInEachLanguage) {
  host_.claimedElsewhere["FAKE0001"] = "velkorctl, pid 4242";
  host_.Click(IDC_TIME_SYNC);
  host_.PickLanguage(1);
  host_.Click(IDC_TIME_SYNC);
  EXPECT_THAT(host_.BoxTexts(),
              ElementsAre("记录仪 FAKE0001 正在由另一个程序（velkorctl, pid 4242）配置。请等它完成后再试。",
                          "Recorder FAKE0001 is being configured by another program (velkorctl, pid 4242). Try again "
                          "when it has finished."));
  // The log keeps the Chinese line after the switch and adds the English one, so both are found in
  // a single text.
  EXPECT_THAT(host_.texts[IDC_LOG],
              AllOf(HasSubstr("未执行，记录仪 FAKE0001 正在由另一个程序"),
                    HasSubstr(": not done: Recorder FAKE0001 is being configured by another program")));
  EXPECT_EQ(lib_.CountOf("SyncDevTime"), 0);
}

TEST_F(DeliveredClaimTextTest, AFailedClaimIsToldWithItsReasonInEachLanguage) {
  // The reason is passed on untranslated: the same English words end both the Chinese and the
  // English message.
  host_.claimFailure = velkor::Status::Failure(velkor::Cause::kSystem, "making /run/user/1000/velkor: Permission denied");
  host_.Click(IDC_STORAGE_MODE);
  host_.PickLanguage(1);
  host_.Click(IDC_STORAGE_MODE);
  EXPECT_THAT(host_.BoxTexts(),
              ElementsAre("无法占用记录仪 FAKE0001，因此没有写入：making /run/user/1000/velkor: Permission denied",
                          "Recorder FAKE0001 could not be reserved for this change, so nothing was written: making "
                          "/run/user/1000/velkor: Permission denied"));
  EXPECT_EQ(lib_.CountOf("SetMSDC"), 0);
}

}  // namespace
}  // namespace dorvane::testing
