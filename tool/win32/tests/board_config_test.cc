// SPDX-License-Identifier: Apache-2.0
// The fleet board's texts as the Windows program reads them: the Config.ini
// beside it (code page 936) read through the host's profile function. Every
// board section of both languages fits the profile read whole and holds the
// source's texts, and every text the board looks up is there in both
// languages, each cause's words included.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "ansi_text.h"
#include "source_config.h"
#include "tool/board/board_texts.h"
#include "tool/core/texts.h"
#include "tool/win32/win32_dialog_host.h"

namespace dorvane::win32::testing {
namespace {

// The value of key in [section] of the UTF-8 source.
std::string SourceValue(const std::string& section, const std::string& key) {
  return dorvane::win32::testing::SourceValue(DORVANE_SOURCE_CONFIG, section, key);
}

Json::Value Parsed(const std::string& value) {
  Json::Value root;
  if (!Json::Reader().parse(value, root, false) || !root.isObject()) return Json::Value();
  return root;
}

std::string WindowsValue(const char* section, const char* key) {
  return ReadProfileString(section, key, "", DORVANE_WINDOWS_CONFIG);
}

TEST(BoardConfig, EverySectionIsTheSourcesTextsInCodePage936AndIsReadWhole) {
  for (const char* section : board::kBoardSections) {
    for (const char* key : {kKeyChinese, kKeyEnglish}) {
      SCOPED_TRACE(std::string(section) + "/" + key);
      const std::string value = WindowsValue(section, key);
      // The board cuts a longer value, which leaves its JSON broken.
      EXPECT_LE(value.size(), kProfileValueSize - 1);
      const Json::Value windows = Parsed(value);
      const Json::Value source = Parsed(SourceValue(section, key));
      ASSERT_FALSE(source.isNull()) << "the source's value is no JSON object";
      ASSERT_FALSE(windows.isNull()) << "the Windows value is no JSON object";
      EXPECT_EQ(windows.getMemberNames(), source.getMemberNames());
      for (const std::string& name : source.getMemberNames()) {
        EXPECT_EQ(ToUtf8(FromCp936(windows[name].asString())), source[name].asString()) << name;
      }
    }
  }
}

TEST(BoardConfig, EveryTextAndEveryCauseIsThereInBothLanguages) {
  for (const char* language : {kKeyChinese, kKeyEnglish}) {
    SCOPED_TRACE(language);
    // A text may read as its own key ("ready"): being there is what counts.
    const auto there = [language](const char* section, const char* key) {
      const Json::Value texts = Parsed(WindowsValue(section, language));
      return texts.isMember(key) && texts[key].isString() && !texts[key].asString().empty();
    };
    for (std::size_t i = 0; i < board::kBoardTextKeyCount; ++i) {
      const board::BoardTextKey& key = board::kBoardTextKeys[i];
      EXPECT_TRUE(there(key.section, key.key)) << key.section << "/" << key.key;
    }
    for (int cause = static_cast<int>(velkor::Cause::kOk); cause <= static_cast<int>(velkor::Cause::kRecorderBusy);
         ++cause) {
      const velkor::Cause c = static_cast<velkor::Cause>(cause);
      EXPECT_TRUE(there(board::CauseSection(c), board::CauseKey(c))) << board::CauseKey(c);
    }
  }
}

}  // namespace
}  // namespace dorvane::win32::testing
