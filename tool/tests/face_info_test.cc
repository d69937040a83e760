// SPDX-License-Identifier: Apache-2.0
// Face information, the photo upload and the raw message console.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tool/core/json_text.h"
#include "tool/core/tool_requests.h"
#include "tool/core/texts.h"
#include "dialog_fixture.h"

namespace dorvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the face-information button, the photo upload and the raw message console of the dialog
// core against the fake host and library. A face-information click sends one JSON request, and its
// reply may name a directory, which the dialog keeps as UploadDir and later photo uploads push
// into. So an upload test first exchanges face information, then queues a file choice and clicks.
// The face and upload tests start logged in with the boxes filled; the raw console tests only
// start the dialog.
class FaceInfoTest : public DialogTest {
 protected:
  // Fills the boxes through texts directly, so no edit notification reaches the dialog and no
  // operation is logged. The eight required boxes all hold text, which lets a test empty just the
  // one it is about.
  void SetUp() override {
    Start();
    LogIn();
    const std::map<int, std::string> filled = {
        {IDC_FACE_NAME, "Zhang San"},         {IDC_FACE_SEX, "M"},
        {IDC_FACE_BIRTHDAY, "1990-01-02"},    {IDC_FACE_ID_CARD, "110101199001020011"},
        {IDC_FACE_NATIVE_PLACE, "Beijing"},   {IDC_FACE_TELEPHONE, "13800000000"},
        {IDC_FACE_ID_CARD_ADDR, "Street 1"},  {IDC_FACE_LIVE_ADDR, "Street 2"},
        {IDC_FACE_EDUCATION, "Bachelor"},     {IDC_FACE_REMARK, "note"},
    };
    for (const auto& [id, text] : filled) host_.texts[id] = text;
  }

  // A face-information exchange whose reply names dir.
  void SendFaceInfoGetting(const std::string& dir) {
    // The reply has to be queued before the click, because the click sends and receives in one go.
    // The directory is pasted in unescaped, so it must hold no quote or backslash; a test that
    // needs those writes its own reply.
    lib_.replies.push_back("{\"data\":{\"absolute\":\"" + dir + "\"},\"errCode\":200}");
    host_.Click(IDC_SEND_FACE_INFO);
  }
};

TEST_F(FaceInfoTest, TheFirstEmptyRequiredBoxIsReportedAndNothingSent) {
  // Sets a directory first, so the loop can show that a click refused for an empty box leaves it
  // as it was.
  SendFaceInfoGetting("/sdcard/face/previous");
  const struct {
    int id;
    const char* notice;
  } required[] = {
      {IDC_FACE_NAME, "name is null"},
      {IDC_FACE_BIRTHDAY, "birthday is null"},
      {IDC_FACE_ID_CARD, "ID card is null"},
      {IDC_FACE_NATIVE_PLACE, "native place is null"},
      {IDC_FACE_TELEPHONE, "telephone is null"},
      {IDC_FACE_ID_CARD_ADDR, "ID Card addr is null"},
      {IDC_FACE_LIVE_ADDR, "live addr is null"},
      {IDC_FACE_EDUCATION, "education is null"},
  };
  // Each round empties one box and expects that box's own notice, an untouched library and the
  // earlier directory.
  for (const auto& c : required) {
    SCOPED_TRACE(c.notice);
    Forget();
    const std::string kept = host_.texts[c.id];
    host_.texts[c.id] = "";
    host_.Click(IDC_SEND_FACE_INFO);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, c.notice);
    EXPECT_EQ(host_.boxes[0].caption, "dorvane");
    EXPECT_THAT(lib_.calls, IsEmpty());
    EXPECT_EQ(dlg_.UploadDir(), "/sdcard/face/previous");
    // Without putting the text back, the next round would have two empty boxes and could report
    // the earlier one.
    host_.texts[c.id] = kept;
  }
  // Name before birthday.
  Forget();
  // With both boxes empty only the first in checking order is reported: one notice, not two.
  host_.texts[IDC_FACE_NAME] = "";
  host_.texts[IDC_FACE_BIRTHDAY] = "";
  host_.Click(IDC_SEND_FACE_INFO);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("name is null"));
}

TEST_F(FaceInfoTest, TheRequestHoldsTheElevenMembersInOrderWithSeq20AndCrLf) {
  // Sex and remark are optional: left empty, they go out as empty strings and not as missing
  // members.
  host_.texts[IDC_FACE_SEX] = "";
  host_.texts[IDC_FACE_REMARK] = "";
  host_.texts[IDC_RESOLUTION_LABEL] = "分辨率：";  // never the remark
  SendFaceInfoGetting("/d");
  // Compares the exact bytes, so member order, the number 2 for the unchecked marriage box and the
  // closing CR LF all count. Parsing the request would hide a change in any of the first and last
  // of these.
  ASSERT_THAT(lib_.sent, ElementsAre(
      "{\"data\":{\"name\":\"Zhang San\",\"sex\":\"\",\"birthday\":\"1990-01-02\",\"IDCard\":\"110101199001020011\","
      "\"nativePlace\":\"Beijing\",\"telephone\":\"13800000000\",\"IDCardAddr\":\"Street 1\","
      "\"liveAddr\":\"Street 2\",\"education\":\"Bachelor\",\"isMarriage\":2,\"remark\":\"\"},"
      "\"method\":\"FaceInfo\",\"request\":true,\"seq\":20}\r\n"));
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:face_sent FAKE0001")) << "said beside the button";
}

TEST_F(FaceInfoTest, TheCheckBoxGivesIsMarriageAndTextsAreEscaped) {
  const struct {
    // Only the unchecked state gives 2; the indeterminate state counts as checked and gives 1.
    CheckState state;
    int isMarriage;
  } cases[] = {{CheckState::kUnchecked, 2}, {CheckState::kChecked, 1}, {CheckState::kIndeterminate, 1}};
  // A quote, a backslash and a line feed would each break the JSON string if they went in raw.
  host_.texts[IDC_FACE_REMARK] = "say \"hi\"\\\n";
  host_.texts[IDC_FACE_NAME] = "张三";
  for (const auto& c : cases) {
    Forget();
    host_.checks[IDC_FACE_MARRIED] = c.state;
    SendFaceInfoGetting("/d");
    ASSERT_EQ(lib_.sent.size(), 1u);
    // Here the request is parsed instead of compared, so the test asks that the texts survive the
    // round trip and not how they were escaped.
    const auto root = ParseJson(lib_.sent[0]);
    ASSERT_TRUE(root && root->isObject()) << lib_.sent[0];
    const Json::Value& data = (*root)["data"];
    EXPECT_TRUE(data["isMarriage"].isInt());
    EXPECT_EQ(data["isMarriage"].asInt(), c.isMarriage);
    EXPECT_EQ(data["remark"].asString(), "say \"hi\"\\\n");
    EXPECT_EQ(data["name"].asString(), "张三");
  }
}

TEST_F(FaceInfoTest, WithoutTheCheckBoxTheRequestStillGoesOutUnmarried) {
  host_.absent.insert(IDC_FACE_MARRIED);
  // The stored check must not count: the fake host reports an absent control as unchecked, so the
  // request carries 2 although kChecked is set here.
  host_.checks[IDC_FACE_MARRIED] = CheckState::kChecked;
  SendFaceInfoGetting("/d");
  ASSERT_EQ(lib_.sent.size(), 1u);
  EXPECT_NE(lib_.sent[0].find("\"isMarriage\":2,"), std::string::npos);
}

TEST_F(FaceInfoTest, OnlyAStringAbsoluteInADataObjectNamesTheDirectory) {
  struct Case {
    std::string reply;
    std::string dir;
  };
  // The second case shows that errCode plays no part in taking the directory: 500 with a string
  // still names it. The others fail by a missing member, a wrong type, a NUL inside the string, a
  // data or root that is no object, or text that is not JSON, and each leaves the directory empty.
  const Case cases[] = {
      {"{\"data\":{\"absolute\":\"/sdcard/face/1\"},\"errCode\":200}", "/sdcard/face/1"},
      {"{\"data\":{\"absolute\":\"/sdcard/face/1\"},\"errCode\":500}", "/sdcard/face/1"},
      {"{\"data\":{\"absolute\":\"/a b/\\\"c\\\" & d\"}}", "/a b/\"c\" & d"},
      {"{\"errCode\":200}", ""},
      {"{\"data\":{}}", ""},
      {"{\"data\":{\"absolute\":null}}", ""},
      {"{\"data\":{\"absolute\":12}}", ""},
      {"{\"data\":{\"absolute\":[\"/x\"]}}", ""},
      {"{\"data\":{\"absolute\":\"/x\\u0000y\"}}", ""},
      {"{\"data\":\"/x\"}", ""},
      {"{\"data\":[{\"absolute\":\"/x\"}]}", ""},
      {"[{\"data\":{\"absolute\":\"/x\"}}]", ""},
      {"\"/x\"", ""},
      {"not json", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Starting from a known directory makes an empty result mean that the old one was forgotten,
    // not that none was ever set.
    SendFaceInfoGetting("/previous");
    ASSERT_EQ(dlg_.UploadDir(), "/previous");
    Forget();
    lib_.replies.push_back(c.reply);
    host_.Click(IDC_SEND_FACE_INFO);
    EXPECT_EQ(dlg_.UploadDir(), c.dir);
    // The confirmation box depends on whether the reply is accepted, separately from whether it
    // named a directory.
    EXPECT_EQ(host_.BoxTexts().size(), IsAcceptedReply(c.reply) ? 1u : 0u);
  }
}

TEST_F(FaceInfoTest, AFailureAfterTheInputChecksForgetsTheDirectory) {
  SendFaceInfoGetting("/previous");
  Forget();
  // The input checks pass here, so unlike a click refused for an empty box, this failure comes
  // after the old directory has been dropped.
  lib_.sendResult = -1;
  host_.Click(IDC_SEND_FACE_INFO);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("send face info error"));
  EXPECT_EQ(dlg_.UploadDir(), "");

  // Ends the forced failure, so the directory can be set again for the second case, where the send
  // works but no reply comes.
  lib_.sendResult.reset();
  SendFaceInfoGetting("/previous");
  ASSERT_EQ(dlg_.UploadDir(), "/previous");
  Forget();
  lib_.replies.push_back(std::nullopt);
  host_.Click(IDC_SEND_FACE_INFO);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("no recv msg"));
  EXPECT_EQ(host_.boxes[0].caption, "dorvane");
  EXPECT_EQ(dlg_.UploadDir(), "");
}

// --- The photo upload --------------------------------------------------------------

using UploadTest = FaceInfoTest;

TEST_F(UploadTest, CancellingThePictureDialogDoesNothing) {
  SendFaceInfoGetting("/sdcard/face/1");
  Forget();
  // No file choice is queued, which the fake host answers as a cancelled dialog.
  host_.Click(IDC_UPLOAD_PHOTO);
  EXPECT_EQ(host_.fileDialogs.size(), 1u);
  EXPECT_THAT(lib_.calls, IsEmpty());
  EXPECT_THAT(host_.boxes, IsEmpty());
}

TEST_F(UploadTest, WithoutADirectoryItSaysSoAfterThePictureIsChosen) {
  // No face information was sent, so there is no directory. The picture dialog still opens first,
  // and the notice comes only after a file is chosen.
  host_.fileChoices.push_back(std::string("/home/u/a.jpg"));
  host_.Click(IDC_UPLOAD_PHOTO);
  ASSERT_EQ(host_.fileDialogs.size(), 1u);
  const auto& filters = host_.fileDialogs[0];
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, "图片类型 (*.jpg;*.jpeg;*.png;*.bmp)");
  EXPECT_THAT(filters[0].patterns, ElementsAre("*.jpg", "*.jpeg", "*.png", "*bmp"));
  EXPECT_EQ(filters[1].description, "所有文件 (*.*)");
  EXPECT_THAT(filters[1].patterns, ElementsAre("*.*"));
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("upload file error! path is null,maybe call face info first"));
  EXPECT_EQ(host_.boxes[0].caption, "dorvane");
  EXPECT_THAT(lib_.calls, IsEmpty());
}

TEST_F(UploadTest, RunsTheCopyWithWholeArgumentsAndSaysWhenItArrived) {
  SendFaceInfoGetting("/storage/face/110101199001020011");
  Forget();
  // Drops the programs run so far, so the list compared below holds exactly the two copies.
  host_.runs.clear();
  // The blanks in the folder and in the file name must stay inside one argument. The last part, "a
  // b.jpg", is also appended to the directory and named in the box.
  host_.fileChoices.push_back(std::string("/home/u/my photos/a b.jpg"));
  host_.fileChoices.push_back(std::string("/home/u/second.png"));
  host_.Click(IDC_UPLOAD_PHOTO);
  host_.Click(IDC_UPLOAD_PHOTO);  // the directory serves every later upload
  const std::string adb = dir_.path() + "/adb/adb";
  // The tool runs and awaits the copy itself: the library's fire-and-forget
  // launch could not tell whether the photo arrived.
  EXPECT_THAT(host_.runs,
              ElementsAre(ElementsAre(adb, "-s", "FAKE0001", "push", "/home/u/my photos/a b.jpg",
                                      "/storage/face/110101199001020011/a b.jpg"),
                          ElementsAre(adb, "-s", "FAKE0001", "push", "/home/u/second.png",
                                      "/storage/face/110101199001020011/second.png")));
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("zh:upload_done a b.jpg FAKE0001", "zh:upload_done second.png FAKE0001"));
}

TEST_F(UploadTest, AFailedCopyIsNamedInAdbsOwnWords) {
  const struct {
    const char* name;
    ProgramRun run;
    const char* box;
  } cases[] = {
      {"adb refused", {RunOutcome::kExited, 1, "", "adb: error: more than one device/emulator\n"},
       "zh:upload_failed a.jpg adb: error: more than one device/emulator"},
      {"copy failed", {RunOutcome::kExited, 1, "", "adb: error: failed to copy 'a.jpg' to '/d/a.jpg': no space\n\n"},
       "zh:upload_failed a.jpg adb: error: failed to copy 'a.jpg' to '/d/a.jpg': no space"},
      {"silent", {RunOutcome::kExited, 3, "", ""}, "zh:upload_failed a.jpg zh:adb_exit 3"},
      {"no adb", {RunOutcome::kNotStarted, -1, "", ""}, "zh:upload_failed a.jpg zh:adb_no_start"},
      {"too long", {RunOutcome::kTimedOut, -1, "", ""}, "zh:upload_failed a.jpg zh:adb_too_long 120"},
  };
  // One directory serves all the cases, which also shows that a failed copy does not forget it.
  SendFaceInfoGetting("/d");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Forget();
    host_.pushRun = c.run;
    host_.fileChoices.push_back(std::string("/tmp/a.jpg"));
    host_.Click(IDC_UPLOAD_PHOTO);
    EXPECT_THAT(host_.BoxTexts(), ElementsAre(c.box));
  }
}

TEST_F(UploadTest, ADirectoryWithQuotesBlanksAndAmpersandsStaysOneArgument) {
  const std::string hostile = "/sd/x\" \"y & z\\\" --extra \\";
  // The same directory as above, with its quotes and backslashes escaped for JSON by hand.
  lib_.replies.push_back(std::string("{\"data\":{\"absolute\":") + "\"/sd/x\\\" \\\"y & z\\\\\\\" --extra \\\\\"}}");
  host_.Click(IDC_SEND_FACE_INFO);
  ASSERT_EQ(dlg_.UploadDir(), hostile);
  host_.runs.clear();
  host_.fileChoices.push_back(std::string("/tmp/p q.jpg"));
  host_.Click(IDC_UPLOAD_PHOTO);
  ASSERT_EQ(host_.runs.size(), 1u);
  // The directory ends in a backslash, and the name still follows after a plain slash, all within
  // the last argument.
  EXPECT_THAT(host_.runs[0], ElementsAre(::testing::_, "-s", "FAKE0001", "push", "/tmp/p q.jpg", hostile + "/p q.jpg"));
}

TEST_F(UploadTest, TakesTheFileNameByTheHostsSeparator) {
  host_.separator = '\\';
  host_.codePage = CodePage::kGbk;
  SendFaceInfoGetting("/sdcard/face/1");
  host_.runs.clear();
  // The file name starts with a two-byte character whose second byte, 5C, is also the backslash.
  // Splitting at the last 5C byte would give ".jpg"; the name has to be found by whole characters,
  // giving 95 5C and then ".jpg".
  host_.fileChoices.push_back(std::string("C:\\Users\\me\\\xD5\xD5\xC6\xAC\\\x95\x5C.jpg"));
  host_.Click(IDC_UPLOAD_PHOTO);
  ASSERT_EQ(host_.runs.size(), 1u);
  EXPECT_THAT(host_.runs[0], ElementsAre(::testing::_, "-s", "FAKE0001", "push", "C:\\Users\\me\\\xD5\xD5\xC6\xAC\\\x95\x5C.jpg",
                                         "/sdcard/face/1/\x95\x5C.jpg"));
}

// --- The raw console -------------------------------------------------------------------

using RawConsoleTest = DialogTest;

TEST_F(RawConsoleTest, SendsTheTextUnchangedAndShowsTheReply) {
  // There is no login here: the raw console sends without one.
  Start();
  host_.texts[IDC_RAW_REQUEST] = "{\"method\":\"GetIDCode\"}";
  lib_.replies.push_back(std::string("{\"errCode\":200,\"data\":{\"IDCode\":\"X\"}}"));
  host_.Click(IDC_SEND_RAW);
  // The text goes out as typed, with no CR LF added, unlike the face-information request.
  EXPECT_THAT(lib_.sent, ElementsAre("{\"method\":\"GetIDCode\"}"));
  EXPECT_EQ(host_.texts[IDC_RAW_REPLY], "{\"errCode\":200,\"data\":{\"IDCode\":\"X\"}}");
  EXPECT_THAT(host_.boxes, IsEmpty());
}

TEST_F(RawConsoleTest, FailuresKeepTheReplyBox) {
  Start();
  host_.texts[IDC_RAW_REPLY] = "earlier reply";
  struct Case {
    const char* request;
    std::optional<std::int32_t> sendResult;
    std::optional<std::string> reply;
    const char* notice;
  };
  // A send result of 0 is a failure just like -1. An empty request is refused before sending, and
  // the last case sends but receives nothing.
  const Case cases[] = {
      {"", std::nullopt, std::string("x"), "send msg is empty"},
      {"hello", -1, std::string("x"), "send msg error"},
      {"hello", 0, std::string("x"), "send msg error"},
      {"hello", std::nullopt, std::nullopt, "recv no data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    Forget();
    // The first three cases fail before receiving and leave their reply queued; without this, the
    // last case would be given an old "x" instead of no reply.
    lib_.replies.clear();
    host_.texts[IDC_RAW_REQUEST] = c.request;
    lib_.sendResult = c.sendResult;
    lib_.replies.push_back(c.reply);
    host_.Click(IDC_SEND_RAW);
    EXPECT_THAT(host_.BoxTexts(), ElementsAre(c.notice));
    EXPECT_EQ(host_.boxes[0].caption, "dorvane");
    EXPECT_EQ(host_.texts[IDC_RAW_REPLY], "earlier reply");
  }
}

}  // namespace
}  // namespace dorvane::testing
