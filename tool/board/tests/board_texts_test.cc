// SPDX-License-Identifier: Apache-2.0
// The board's texts in the delivered Config.ini: every key and every
// cause in both languages, within the profile buffer, with the same named
// parts, and each key in one section only.
#include "tool/board/board_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "tool/core/json_text.h"
#include "tool/profile/simpleini_profile.h"

namespace dorvane::board {
namespace {

using velkor::Cause;

// Holds the delivered Config.ini against the keys the board's code looks up, then checks how
// BoardTexts puts those texts together. The first two tests read the file's JSON values directly
// through ObjectOf and walk EveryKey, so a text that is missing, untranslated, unused or listed
// twice is reported with its section and key. The later tests load the same file into a BoardTexts
// and compare whole sentences in both languages.
const char kDelivered[] = DORVANE_DELIVERED_CONFIG;
// EveryKey and its users count causes from 0 up to this one. A cause declared after it would go
// unchecked until this constant moves along.
constexpr Cause kLastCause = Cause::kRecorderBusy;

// Uses EXPECT, since a fatal assertion cannot stand in a function that returns a value. A text
// that does not parse gives a null value, in which the caller then finds no string.
Json::Value ObjectOf(const char* section, const char* key) {
  const std::string value = profile::ReadValue(section, key, "", kDelivered);
  // A value of exactly kProfileValueSize - 1 bytes still passes; one byte more fails.
  EXPECT_LE(value.size(), kProfileValueSize - 1) << section << "/" << key << " would be cut";
  const auto root = ParseJson(value);
  EXPECT_TRUE(root && root->isObject()) << section << "/" << key;
  return root ? *root : Json::Value();
}

// "waiting for {holder}" gives "{holder}". The parts are sorted because the two languages may
// order them differently, and repeats are kept, so a part used twice in one language must be used
// twice in the other.
std::vector<std::string> NamedParts(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    // A brace that is never closed adds no part, and the search goes on after it.
    if (close != std::string::npos) parts.push_back(text.substr(open, close - open + 1));
  }
  std::sort(parts.begin(), parts.end());
  return parts;
}

bool IsAscii(const std::string& text) {
  // Where char is signed, the bytes of Chinese text are negative and would pass as below 0x80
  // without the cast.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Every key the board looks up: its texts, then each cause's.
std::vector<BoardTextKey> EveryKey() {
  std::vector<BoardTextKey> keys(kBoardTextKeys, kBoardTextKeys + kBoardTextKeyCount);
  for (int i = 0; i <= static_cast<int>(kLastCause); ++i) {
    const auto cause = static_cast<Cause>(i);
    keys.push_back({CauseSection(cause), CauseKey(cause)});
  }
  return keys;
}

TEST(BoardTextsTest, EveryTextAndEveryCauseIsThereInBothLanguagesWithTheSameNamedParts) {
  // Counts the looked-up keys of each section, to compare with the number of members its JSON
  // object really has.
  std::map<std::string, std::size_t> used;
  for (const BoardTextKey& key : EveryKey()) {
    SCOPED_TRACE(std::string(key.section) + "/" + key.key);
    const Json::Value chinese = ObjectOf(key.section, "chinese");
    const Json::Value english = ObjectOf(key.section, "english");
    // Fatal, because the checks below read these values as strings.
    ASSERT_TRUE(chinese[key.key].isString());
    ASSERT_TRUE(english[key.key].isString());
    EXPECT_FALSE(chinese[key.key].asString().empty());
    EXPECT_FALSE(english[key.key].asString().empty());
    EXPECT_TRUE(IsAscii(english[key.key].asString()));
    EXPECT_FALSE(IsAscii(chinese[key.key].asString())) << "not translated";
    EXPECT_EQ(NamedParts(chinese[key.key].asString()), NamedParts(english[key.key].asString()));
    ++used[key.section];
  }
  for (const char* section : kBoardSections) {
    // Each looked-up key was found above, so an equal count means that the object holds nothing
    // more. For a section that no key names, used[section] is 0 and the object must be empty.
    EXPECT_EQ(ObjectOf(section, "chinese").size(), used[section]) << section << ": no text that nothing uses";
    EXPECT_EQ(ObjectOf(section, "english").size(), used[section]) << section;
  }
}

TEST(BoardTextsTest, EachKeyStandsInOneSectionAndIsNotADialogKey) {
  std::set<std::string> seen;
  // Sections are left out of the comparison: the same key under two sections fails too.
  for (const BoardTextKey& key : EveryKey()) EXPECT_TRUE(seen.insert(key.key).second) << key.key;
}

TEST(BoardTextsTest, CausesShowTheirWordsAndTheDetailInTheChosenLanguage) {
  BoardTexts texts;
  texts.Load([](const std::string& section, const std::string& key) {
    return profile::ReadValue(section, key, "", kDelivered);
  });
  auto same = [](const std::string& t) { return t; };
  const velkor::Status refused = velkor::Status::Failure(Cause::kWrongPassword, "login refused");
  // No language has been set yet, so this also pins Chinese as the one a new BoardTexts starts
  // with.
  EXPECT_EQ(texts.FailureText(refused, same), u8"密码错误（login refused）");
  texts.SetLanguage(kLanguageEnglish);
  EXPECT_EQ(texts.FailureText(refused, same), "wrong password (login refused)");
  // With an empty detail the brackets go as well, instead of showing as "()".
  EXPECT_EQ(texts.FailureText(velkor::Status::Failure(Cause::kOffline, ""), same), "offline: replug the USB cable");
  EXPECT_EQ(texts.FailureText(velkor::Status::Ok(), same), "");
  // The value's name matches the {holder} part of the text, here filled in by the caller.
  EXPECT_EQ(texts.Text(text::kPhaseWaiting, {{"holder", "velkorctl, pid 42"}}), "waiting for velkorctl, pid 42");
}

TEST(BoardTextsTest, TheFileDialogsOfferCsvFilesThenAllFilesInTheChosenLanguage) {
  BoardTexts texts;
  texts.Load([](const std::string& section, const std::string& key) {
    return profile::ReadValue(section, key, "", kDelivered);
  });
  const struct {
    int language;
    const char* csv;
    const char* all;
  } cases[] = {
      {kLanguageChinese, u8"CSV 文件 (*.csv)", u8"所有文件 (*.*)"},
      {kLanguageEnglish, "CSV files (*.csv)", "All files (*.*)"},
  };
  // One BoardTexts serves both cases, so the filters must follow the language at the time of the
  // call. Their order matters as well: the CSV filter stands first.
  for (const auto& c : cases) {
    texts.SetLanguage(c.language);
    const std::vector<FileFilter> filters = CsvFileFilters(texts);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, c.csv);
    EXPECT_THAT(filters[0].patterns, ::testing::ElementsAre("*.csv"));
    EXPECT_EQ(filters[1].description, c.all);
    EXPECT_THAT(filters[1].patterns, ::testing::ElementsAre("*.*"));
  }
}

TEST(BoardTextsTest, ABoardThatCannotOpenSaysTheCauseAndTheSystemsWords) {
  BoardTexts texts;
  texts.Load([](const std::string& section, const std::string& key) {
    return profile::ReadValue(section, key, "", kDelivered);
  });
  const velkor::Status why = velkor::Status::Failure(Cause::kSystem, "creating the board's window: Not enough memory");
  // The marks must surround the system's words alone; marks around the board's own sentence would
  // mean that Config.ini text had been converted.
  const auto marked = [](const std::string& t) { return "<" + t + ">"; };
  EXPECT_EQ(NotOpenedText(texts, why, marked),
            u8"无法打开记录仪总览：系统错误（<creating the board's window: Not enough memory>）");
  texts.SetLanguage(kLanguageEnglish);
  EXPECT_EQ(NotOpenedText(texts, why, marked),
            "The fleet board cannot be opened: system error (<creating the board's window: Not enough memory>)");
}

TEST(BoardTextsTest, AMissingTextShowsItsKey) {
  BoardTexts texts;
  // Every lookup comes back empty, as with a Config.ini that has none of the texts.
  texts.Load([](const std::string&, const std::string&) { return std::string(); });
  EXPECT_EQ(texts.Text(text::kCaption), "window");
  EXPECT_EQ(texts.CauseText(Cause::kRecorderBusy), "busy");
}

}  // namespace
}  // namespace dorvane::board
