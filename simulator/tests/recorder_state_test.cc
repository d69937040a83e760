// SPDX-License-Identifier: Apache-2.0
#include "recorder_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "file_util.h"
#include "temp_dir.h"

namespace recsim {
namespace {

namespace fs = std::filesystem;

// Exercises the recorder's state store against real files in a temporary directory, and once
// without a file. The tests follow one path: open the store with an initial state, commit or
// preset content, then compare Get() with what is on disk or with a second store opened on the
// same path. RecorderState's equality covers the comparisons, so one check spans the whole state.
// The two text helpers go around the store, to plant a file or to see its exact bytes.
std::string ReadText(const std::string& path) {
  std::string text;
  std::string error;
  EXPECT_TRUE(ReadWholeFile(path, &text, &error)) << error;
  return text;
}

// The temporary stream truncates any earlier content and is closed at the end of the statement, so
// the text is in the file before the caller goes on.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class StateFileTest : public ::testing::Test {
 protected:
  velkor::testing::TempDir dir_;
  std::string path_ = dir_.File("state.json");
};

TEST_F(StateFileTest, MissingFileIsCreatedFromTheInitialState) {
  RecorderState initial;
  initial.password = "000111";
  std::string error;
  auto store = StateStore::Open(path_, initial, &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->Get(), initial);

  Json::Value on_disk;
  ASSERT_TRUE(Json::Reader().parse(ReadText(path_), on_disk));
  // Compared before the lookups below, because operator[] on a non-const Json::Value adds a null
  // member for a key that is absent.
  EXPECT_EQ(on_disk, StateToJson(initial));
  EXPECT_EQ(on_disk["record"]["user_name"], "测试用户");
  EXPECT_TRUE(on_disk["time_zone"].isNull());
}

TEST_F(StateFileTest, CommittedStateSurvivesReopening) {
  std::string error;
  auto store = StateStore::Open(path_, RecorderState(), &error);
  ASSERT_TRUE(store) << error;

  RecorderState changed;
  changed.password = "p\"w\\d";
  changed.id_code = "ID-2";
  // The first string is not valid UTF-8 and the last holds a line break; both must come back byte
  // for byte.
  changed.record = {"\xD5\xC5\xC8\xFD", "", "王五", "1", "单位\n二"};
  changed.width = 640;
  changed.height = 480;
  // Zero is a real value here and must not be taken for a missing member on reopening.
  changed.battery = 0;
  changed.clock = "2021-03-01 00:00:00";
  changed.time_zone = -3;
  changed.storage_mode = "msdc";
  ASSERT_TRUE(store->Commit(changed, &error)) << error;
  EXPECT_EQ(store->Get(), changed);
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
  store.reset();

  // The initial state given on reopening does not override what was kept.
  auto reopened = StateStore::Open(path_, RecorderState(), &error);
  ASSERT_TRUE(reopened) << error;
  EXPECT_EQ(reopened->Get(), changed);
}

TEST_F(StateFileTest, MembersMissingFromTheFileComeFromTheInitialState) {
  // The nested record is partial too, so the merge has to go member by member: only user_no is
  // replaced, not the whole record.
  WriteText(path_, R"({"battery":5,"record":{"user_no":"000009"}})");
  RecorderState initial;
  initial.password = "424242";
  std::string error;
  auto store = StateStore::Open(path_, initial, &error);
  ASSERT_TRUE(store) << error;
  RecorderState expected = initial;
  expected.battery = 5;
  expected.record.user_no = "000009";
  EXPECT_EQ(store->Get(), expected);
}

TEST_F(StateFileTest, BadFileIsRefusedAndLeftAlone) {
  const char* const bad[] = {
      "not json",
      "[]",
      R"({"width":"1920"})",
      R"({"battery":87.5})",
      R"({"record":{"serial":1234567}})",
      R"({"record":"x"})",
      R"({"time_zone":"8"})",
      R"({"password":null})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    WriteText(path_, text);
    std::string error;
    EXPECT_FALSE(StateStore::Open(path_, RecorderState(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadText(path_), text);
  }
}

TEST_F(StateFileTest, FailedWriteKeepsTheOldState) {
  const fs::path sub = dir_.root() / "sub";
  fs::create_directory(sub);
  std::string error;
  auto store = StateStore::Open((sub / "state.json").string(), RecorderState(),
                                &error);
  ASSERT_TRUE(store) << error;
  // With its directory gone, the store has nowhere to write, so the next commit must fail.
  fs::remove_all(sub);

  RecorderState changed;
  changed.password = "999999";
  EXPECT_FALSE(store->Commit(changed, &error));
  EXPECT_FALSE(error.empty());
  // Memory must not run ahead of the disk: a failed commit leaves the previous state in force.
  EXPECT_EQ(store->Get(), RecorderState());
}

TEST(StateMemoryTest, WithoutFileCommitsInMemory) {
  StateStore store;
  RecorderState changed;
  changed.battery = 1;
  std::string error;
  ASSERT_TRUE(store.Commit(changed, &error));
  EXPECT_EQ(store.Get().battery, 1);
  EXPECT_TRUE(store.path().empty());
}

}  // namespace
}  // namespace recsim
