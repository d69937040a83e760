// SPDX-License-Identifier: Apache-2.0
// The Config.ini delivered with the tool: complete, within the profile
// buffer, and usable as it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tool/core/dialog_layout.h"
#include "tool/core/json_text.h"
#include "tool/core/message_format.h"
#include "tool/core/texts.h"
#include "dialog_fixture.h"
#include "tool/profile/simpleini_profile.h"

namespace dorvane::testing {
namespace {

using ::testing::ElementsAre;

// Holds the delivered configuration against the key tables that the tool's code uses, so a key
// added in one place and forgotten in the other fails here. ObjectOf reads one language's object
// from a section and checks its size and form; the tests then walk the tables for labels,
// messages, status and log texts. Where both languages have named parts, NamedParts makes them
// comparable. The fixture at the end copies the file to the test's own folder and runs the real
// dialog on it, first in Chinese and then in English.
const char kDelivered[] = DORVANE_DELIVERED_CONFIG;

// The checks here are not fatal, so the caller goes on. If the text cannot be parsed it gets a
// null value, in which a lookup finds no string, and the missing members are reported by name as
// well. The size limit leaves one byte of the profile buffer for the terminating zero.
Json::Value ObjectOf(const char* section, const char* key) {
  const std::string value = profile::ReadValue(section, key, "", kDelivered);
  EXPECT_LE(value.size(), kProfileValueSize - 1) << section << "/" << key << " would be cut";
  const auto root = ParseJson(value);
  EXPECT_TRUE(root && root->isObject()) << section << "/" << key;
  return root ? *root : Json::Value();
}

// The loop variable is unsigned because plain char may be signed: bytes from 0x80 up would then be
// negative and the comparison would never find them. An empty text passes.
bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

TEST(DeliveredConfigTest, StartsInChinese) {
  // The default is empty, so a missing entry fails instead of passing for the expected value.
  EXPECT_EQ(profile::ReadValue("language", "language", "", kDelivered), "1");
}

TEST(DeliveredConfigTest, EachTextObjectLabelsEveryControl) {
  for (const char* key : {"chinese", "english"}) {
    SCOPED_TRACE(key);
    const Json::Value texts = ObjectOf("text", key);
    const Json::Value more = ObjectOf(kSectionMoreText, key);
    for (const ControlText& text : kControlTexts) {
      EXPECT_TRUE(texts[text.member].isString() && !texts[text.member].asString().empty()) << text.member;
    }
    for (const ExtraControlText& extra : kExtraControlTexts) {
      // An extra label may stand in either object, and the one in the text object wins. If it is
      // there but empty, the check fails without looking at the other.
      const Json::Value& value = texts.isMember(extra.member) ? texts[extra.member] : more[extra.member];
      EXPECT_TRUE(value.isString() && !value.asString().empty()) << extra.member;
    }
    // State texts may be empty; they just have to be there as strings.
    for (const StateText& state : kStateTexts) EXPECT_TRUE(more[state.member].isString()) << state.member;
    if (std::string(key) == "english") {
      for (const auto& name : texts.getMemberNames()) EXPECT_TRUE(IsAscii(texts[name].asString())) << name;
    }
  }
}

TEST(DeliveredConfigTest, DorvanesOwnMessagesAreThereAndShownAsTheyAre) {
  for (const char* key : {"chinese", "english"}) {
    SCOPED_TRACE(key);
    const Json::Value messages = ObjectOf(kSectionMoreMessageBox, key);
    for (const char* name : message::kOwn) {
      // Fatal: a missing message ends the test before its contents are looked at.
      ASSERT_TRUE(messages[name].isString()) << name;
      EXPECT_FALSE(messages[name].asString().empty()) << name;
      EXPECT_EQ(messages[name].asString().find('%'), std::string::npos) << name;
    }
  }
}

// The named parts of a text: "{serial}" and the like, in order.
std::vector<std::string> NamedParts(const std::string& text) {
  std::vector<std::string> parts;
  // The search goes on one byte after each opening brace. A brace that is never closed yields no
  // part, and a part that occurs twice is listed twice.
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    if (close != std::string::npos) parts.push_back(text.substr(open, close - open + 1));
  }
  // Sorted because the two languages may place the parts differently: "{file} {cause}" and
  // "{cause} {file}" both give "{cause}", "{file}".
  std::sort(parts.begin(), parts.end());
  return parts;
}

TEST(DeliveredConfigTest, StatusAndLogTextsAreThereInBothLanguagesWithTheSameNamedParts) {
  // Pairs a section with the table of its keys, so that status and log texts pass through the same
  // checks.
  const struct {
    const char* section;
    const char* const* keys;
    std::size_t count;
  } sections[] = {
      {kSectionStatus, message::kStatus, message::kStatusCount},
      {kSectionLogText, logtext::kAll, logtext::kCount},
  };
  for (const auto& section : sections) {
    SCOPED_TRACE(section.section);
    const Json::Value chinese = ObjectOf(section.section, "chinese");
    const Json::Value english = ObjectOf(section.section, "english");
    for (std::size_t i = 0; i < section.count; ++i) {
      const char* name = section.keys[i];
      SCOPED_TRACE(name);
      ASSERT_TRUE(chinese[name].isString());
      ASSERT_TRUE(english[name].isString());
      EXPECT_FALSE(chinese[name].asString().empty());
      EXPECT_TRUE(IsAscii(english[name].asString()));
      // A part missing or misspelt in one language would leave that language without the value or
      // with the raw braces on show.
      EXPECT_EQ(NamedParts(chinese[name].asString()), NamedParts(english[name].asString()));
      EXPECT_EQ(english[name].asString().find('%'), std::string::npos);
    }
    // With every listed key already found, an equal count leaves no room for a further member.
    EXPECT_EQ(chinese.size(), section.count) << "no text that nothing uses";
    EXPECT_EQ(english.size(), section.count);
  }
}

TEST(DeliveredConfigTest, EachMessageObjectHasEveryKeyAndTemplatesTakeOneInteger) {
  for (const char* key : {"chinese", "english"}) {
    SCOPED_TRACE(key);
    const Json::Value messages = ObjectOf("message_box", key);
    for (const char* name : message::kAll) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(messages[name].isString());
      const std::string text = messages[name].asString();
      EXPECT_FALSE(text.empty());
      // IsTemplateKey, in the fixture, decides which texts take a number; a new template has to be
      // entered there or its percent sign is rejected below.
      if (IsTemplateKey(name)) {
        // A text such as "failed %d" becomes "failed 31337". Finding the digits proves that the
        // number was used, and finding no percent sign proves that no second conversion is left.
        const std::string filled = FormatWithOneInteger(text, 31337);
        EXPECT_NE(filled.find("31337"), std::string::npos);
        EXPECT_EQ(filled.find('%'), std::string::npos) << "one conversion, nothing else";
      } else {
        EXPECT_EQ(text.find('%'), std::string::npos) << "shown as it is";
      }
    }
  }
}

TEST(DeliveredConfigTest, WhyAWriteWasNotMadeIsThereInBothLanguagesWithTheSameNamedParts) {
  const Json::Value chinese = ObjectOf(kSectionMoreMessageBox, "chinese");
  const Json::Value english = ObjectOf(kSectionMoreMessageBox, "english");
  for (const char* name : message::kClaim) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(chinese[name].isString());
    ASSERT_TRUE(english[name].isString());
    EXPECT_FALSE(chinese[name].asString().empty());
    EXPECT_TRUE(IsAscii(english[name].asString()));
    EXPECT_EQ(NamedParts(chinese[name].asString()), NamedParts(english[name].asString()));
    EXPECT_EQ(english[name].asString().find('%'), std::string::npos);
  }
  // The section holds two groups of messages, the tool's own and these, so the count is their sum.
  // The presence of the first group is checked in its own test above.
  EXPECT_EQ(chinese.size(), message::kOwnCount + message::kClaimCount) << "no text that nothing uses";
  EXPECT_EQ(english.size(), message::kOwnCount + message::kClaimCount);
}

// Takes the place of Start, which would write the test configuration instead of the delivered one.
class DeliveredConfigDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    // Has to come before OnInitDialog, which loads the texts. The copy throws if the target is
    // already there, so nothing may write the configuration earlier.
    std::filesystem::copy_file(kDelivered, ConfigPath());
    dlg_.OnInitDialog();
    Forget();
  }
};

TEST_F(DeliveredConfigDialogTest, ChineseLabelsAreTheTemplatesOwn) {
  EXPECT_EQ(host_.caption, kDialogCaption);
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    // The texts built into the layout and the Chinese ones in the file are two copies that must
    // stay equal; a label changed in one has to be changed in the other.
    EXPECT_EQ(host_.texts[kDialogLayout[i].id], kDialogLayout[i].text) << kDialogLayout[i].id;
  }
  // No password has been typed, so the click brings up a message from the file without calling for
  // a login first.
  host_.Click(IDC_LOGIN);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("请先输入设备密码。"));
}

TEST_F(DeliveredConfigDialogTest, EnglishAfterSwitchingAndAtTheNextStart) {
  // The second entry of the list, which is language 2 in the configuration.
  host_.PickLanguage(1);
  EXPECT_EQ(host_.caption, "Dorvane Configuration Tool");
  EXPECT_EQ(host_.texts[IDC_LOGIN], "Log in");
  EXPECT_EQ(host_.texts[IDC_GET_BATTERY], "Read");
  lib_.sync = {false, 6};
  host_.texts[IDC_PASSWORD] = "123456";
  host_.Click(IDC_TIME_SYNC);
  EXPECT_THAT(host_.BoxTexts(), ElementsAre("Setting the clock failed (code 6)."));

  // A fresh library, host and dialog on the same folder play the next start. They share nothing
  // with the first dialog but the files there, so English can only come from the choice saved by
  // the switch.
  FakeLibrary lib;
  FakeHost host(dir_.path());
  CDorvaneDlg next(host, lib.Api());
  next.OnInitDialog();
  EXPECT_EQ(next.Language(), 2);
  EXPECT_EQ(host.comboSelection, 1);
  EXPECT_EQ(host.texts[IDC_LOGIN], "Log in");
}

}  // namespace
}  // namespace dorvane::testing
