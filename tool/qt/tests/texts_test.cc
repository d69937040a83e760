// SPDX-License-Identifier: Apache-2.0
// Texts on the widgets: the template's defaults, the language texts of
// Config.ini (the empty-member rule), Chinese bytes both ways.
#include <QComboBox>
#include <QTest>

#include "tool/core/dialog_layout.h"
#include "tool/core/texts.h"
#include "host_fixture.h"

namespace dorvane::qt::testing {
namespace {

using dorvane::testing::ControlTexts;
using dorvane::testing::ObjectText;

// Opens the dialog with different configuration files and compares the texts its widgets then show
// with three sources: the layout table, the generated "zh:" and "en:" member names, and the
// delivered file. Default() supplies the layout table's side. The language number in the file maps
// to the list index one below it, so "1" selects row 0 and "2" row 1, while "3" has no texts and
// selects nothing. Two tests also read the file again to see whether a choice was written back.
class TextsTest : public HostTest {
 protected:
  QString Default(int id) const { return FromAnsi(FindControl(id)->text); }
  QComboBox* Languages() const { return As<QComboBox>(IDC_LANGUAGE); }
};

TEST_F(TextsTest, WithoutConfigIniTheTemplatesTextsStayAndMessagesReportTheMissingFile) {
  StartWithoutConfig();
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("配置工具"));
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& layout = kDialogLayout[i];
    // A drop-down list shows its selected entry, not the layout's text, so it is left out here and
    // the language list is checked by its entries below.
    if (layout.kind == ControlKind::kDropDownList) continue;
    EXPECT_EQ(Text(layout.id), Default(layout.id)) << layout.id;
  }
  EXPECT_EQ(Text(IDC_PASSWORD_LABEL), QStringLiteral("密码："));
  ASSERT_EQ(Languages()->count(), 2);
  EXPECT_EQ(Languages()->itemText(0), QStringLiteral("中文"));
  EXPECT_EQ(Languages()->itemText(1), QStringLiteral("english"));
  EXPECT_EQ(Languages()->currentIndex(), 0);

  Click(IDC_LOGIN);  // no password, and no message texts
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QStringLiteral("ini配置文件信息错误"));
  // With no file there is no text for the caption either, so it stays empty while the message
  // falls back to a built-in one.
  EXPECT_EQ(boxes_[0].caption, QString());
  EXPECT_EQ(boxes_[0].buttons, QStringList{QStringLiteral("OK")});
}

struct LanguageCase {
  const char* name;
  std::string language;
  std::string textChinese;
  QString caption;           // "<default>": the template's
  std::map<int, QString> texts;  // of controls that differ from "zh:<member>"
  int comboIndex;
};

TEST_F(TextsTest, LanguageTextsGoOnTheCaptionAndTheControls) {
  // Starts from the full set of Chinese texts and takes the named members out, so the object lacks
  // exactly these and the other controls keep their "zh:" texts.
  auto without = [](std::initializer_list<const char*> members) {
    std::map<std::string, std::string> texts = ControlTexts("zh");
    for (const char* member : members) texts.erase(member);
    return ObjectText(texts);
  };
  // Built from kControlTexts, so a control added to that table is expected empty as well. The
  // caption is skipped because it has its own field in LanguageCase.
  std::map<int, QString> allEmpty;
  for (const ControlText& text : kControlTexts) {
    if (text.id != kCaptionId) allEmpty[text.id] = QString();
  }
  const LanguageCase cases[] = {
      {"Chinese", "1", ObjectText(ControlTexts("zh")), QStringLiteral("zh:window"), {}, 0},
      {"missing members empty their controls", "1", without({"window", "login"}), QString(),
       {{IDC_LOGIN, QString()}}, 0},
      {"an empty object empties the caption and every control", "1", "{}", QString(), allEmpty, 0},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigValues values;
    values.language = c.language;
    values.textChinese = c.textChinese;
    Start(values);
    EXPECT_EQ(dialog_->windowTitle(), c.caption);
    for (const ControlText& text : kControlTexts) {
      if (text.id == kCaptionId) continue;
      // In the second row IDC_LOGIN is found here and must be empty, while a control outside the
      // map falls through to "zh:" plus its member.
      auto special = c.texts.find(text.id);
      const QString expected =
          special != c.texts.end() ? special->second : QStringLiteral("zh:") + QString::fromLatin1(text.member);
      EXPECT_EQ(Text(text.id), expected) << text.id;
    }
    // The extra controls keep their defaults: these objects do not name them.
    for (const ExtraControlText& extra : kExtraControlTexts) EXPECT_EQ(Text(extra.id), Default(extra.id));
    EXPECT_EQ(Languages()->currentIndex(), c.comboIndex);
    Destroy();
  }
}

TEST_F(TextsTest, TheDeliveredConfigIniLabelsEverythingInChineseAndInEnglish) {
  const std::string delivered = dorvane::testing::ReadFile(DORVANE_DELIVERED_CONFIG);
  // An empty read stops the test here, before the dialog is started on it.
  ASSERT_FALSE(delivered.empty());
  StartWithConfig(delivered);
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("配置工具"));
  EXPECT_EQ(Text(IDC_CONFIRM_PASSWORD_LABEL), QStringLiteral("确认密码："));
  EXPECT_EQ(Text(IDC_ID_CODE_LABEL), QStringLiteral("识别码："));
  EXPECT_EQ(Text(IDC_FACE_MARRIED), QStringLiteral("已婚"));

  // The user picks English with the keyboard: texts change at once and
  // the choice is written back.
  Languages()->setFocus();
  // The key moves the list from row 0 to row 1, which the file records as language 2.
  QTest::keyClick(Languages(), Qt::Key_Down);
  EXPECT_EQ(Languages()->currentIndex(), 1);
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Dorvane Configuration Tool"));
  EXPECT_EQ(Text(IDC_CONFIRM_PASSWORD_LABEL), QStringLiteral("Confirm:"));
  EXPECT_EQ(Text(IDC_GET_RESOLUTION), QStringLiteral("Read"));
  EXPECT_EQ(Text(IDC_MORE), QStringLiteral("More >>"));
  EXPECT_THAT(dorvane::testing::ReadFile(ConfigPath()), ::testing::HasSubstr("language=2"));

  Click(IDC_LOGIN);  // messages now come in English
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QStringLiteral("Please enter the device password."));
}

TEST_F(TextsTest, LanguageTwoOpensInEnglish) {
  ConfigValues values;
  values.language = "2";
  Start(values);
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("en:window"));
  EXPECT_EQ(Text(IDC_LOGIN), QStringLiteral("en:login"));
  EXPECT_EQ(Languages()->currentIndex(), 1);
}

TEST_F(TextsTest, ALanguageWithoutTextsLeavesTheTemplateAndSelectsNothing) {
  ConfigValues values;
  values.language = "3";
  Start(values);
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("配置工具"));
  EXPECT_EQ(Text(IDC_LOGIN), QStringLiteral("登录"));
  EXPECT_EQ(Languages()->currentIndex(), -1);
  EXPECT_EQ(Text(IDC_LANGUAGE), QString());
}

TEST_F(TextsTest, TheProgramsOwnSelectionWritesNothingBack) {
  ConfigValues values;
  // Keeps the generated file's text from before the start, so that a rewrite, even one that stored
  // the same language in another layout, shows up as a difference.
  const std::string before = Ini(values);
  Start(values);
  EXPECT_EQ(Languages()->currentIndex(), 0);
  EXPECT_EQ(dorvane::testing::ReadFile(ConfigPath()), before);
  // Picking the shown language again from the list changes nothing either.
  emit Languages()->activated(0);
  EXPECT_EQ(dorvane::testing::ReadFile(ConfigPath()), before);
}

}  // namespace
}  // namespace dorvane::qt::testing
