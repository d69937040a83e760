// SPDX-License-Identifier: Apache-2.0
// Reading dialog templates: both forms, every variable-length field, the
// alignment of items, and templates that end early.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialog_template.h"

namespace dorvane::win32::testing {
namespace {

// Writes a template little-endian, field by field.
class Builder {
 public:
  // The writers return the builder, so a chain of calls reads as the template's fields in byte
  // order.
  Builder& U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  // Low byte first: 0x0102 is stored as 02 01. U32 builds on this and puts its low half first.
  Builder& U16(std::uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
  Builder& U32(std::uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
  Builder& Text(const std::u16string& text) {
    for (char16_t c : text) U16(static_cast<std::uint16_t>(c));
    // The terminator is written for an empty text too, which makes Text(u"") the same two bytes as
    // U16(0), the form of an absent menu or class.
    return U16(0);
  }
  Builder& Ordinal(std::uint16_t value) { return U16(0xFFFF).U16(value); }
  // Counts from the start of the buffer, as the parser does: 102 bytes get two zeros, 104 get
  // none.
  Builder& Align4() {
    while (bytes_.size() % 4 != 0) U8(0);
    return *this;
  }
  Builder& Raw(const std::vector<std::uint8_t>& data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A classic template: font, a menu by number, a class by name, and two
// items, the first with an odd-length title (padding before the second),
// the second with a class by name, a title by number and creation data.
std::vector<std::uint8_t> Classic() {
  Builder b;
  // The classic header has the style before the extended style, then the item count. DS_SETFONT
  // must be in the style because a point size and typeface follow the title.
  b.U32(WS_POPUP | WS_CAPTION | DS_SETFONT).U32(WS_EX_TOOLWINDOW).U16(2);
  b.U16(1).U16(2).U16(100).U16(50);
  b.Ordinal(7).Text(u"MyClass").Text(u"标题").U16(8).Text(u"MS Shell Dlg");
  // The header ends at byte 72, already aligned, so nothing is padded here. This item ends at byte
  // 102, and the Align4 before the next one adds two bytes.
  b.Align4().U32(WS_CHILD | BS_PUSHBUTTON).U32(0).U16(3).U16(4).U16(40).U16(14).U16(1001);
  b.Ordinal(0x0080).Text(u"确定").U16(0);
  b.Align4().U32(WS_CHILD).U32(WS_EX_CLIENTEDGE).U16(5).U16(6).U16(70).U16(20).U16(1002);
  // Three data bytes end the template at an odd size, 159, with no padding after the last item.
  b.Text(u"SysListView32").Ordinal(5).U16(3).Raw({0xAA, 0xBB, 0xCC});
  return b.bytes();
}

// An extended template: help ids, 32-bit ids, the font's weight, italics
// and character set.
std::vector<std::uint8_t> Extended() {
  Builder b;
  // After the two marker words come the help id, the extended style and then the style, the
  // reverse of the classic order. The item count lands at byte 16.
  b.U16(1).U16(0xFFFF).U32(77).U32(WS_EX_APPWINDOW).U32(WS_POPUP | DS_SETFONT | DS_FIXEDSYS).U16(2);
  b.U16(0).U16(0).U16(225).U16(385);
  b.U16(0).U16(0).Text(u"配置工具");
  b.U16(9).U16(700).U8(1).U8(1).Text(u"MS Shell Dlg");
  // The id 70000 does not fit in 16 bits; cut to them it would read as 4464.
  b.Align4().U32(5).U32(0).U32(WS_CHILD | SS_LEFT).U16(15).U16(20).U16(47).U16(8).U32(70000);
  b.Ordinal(0x0082).Text(u"密码：").U16(0);
  b.Align4().U32(0).U32(0).U32(WS_CHILD | ES_PASSWORD).U16(67).U16(17).U16(77).U16(14).U32(1000);
  b.Ordinal(0x0081).Text(u"").U16(2).Raw({0x01, 0x02});
  return b.bytes();
}

TEST(DialogTemplateTest, ReadsTheClassicForm) {
  const std::vector<std::uint8_t> bytes = Classic();
  std::string error;
  const auto dialog = ParseDialogTemplate(bytes.data(), bytes.size(), &error);
  // Stops the test here on failure, since the lines below dereference dialog; the parser's reason
  // is printed with it.
  ASSERT_TRUE(dialog) << error;
  EXPECT_FALSE(dialog->extended);
  EXPECT_EQ(dialog->style, static_cast<std::uint32_t>(WS_POPUP | WS_CAPTION | DS_SETFONT));
  EXPECT_EQ(dialog->exStyle, static_cast<std::uint32_t>(WS_EX_TOOLWINDOW));
  EXPECT_EQ(std::vector<int>({dialog->x, dialog->y, dialog->cx, dialog->cy}), std::vector<int>({1, 2, 100, 50}));
  EXPECT_TRUE(dialog->menu.IsOrdinal(7));
  EXPECT_EQ(dialog->windowClass.text, u"MyClass");
  EXPECT_EQ(dialog->title, u"标题");
  ASSERT_TRUE(dialog->font);
  EXPECT_EQ(dialog->font->pointSize, 8);
  EXPECT_EQ(dialog->font->typeface, u"MS Shell Dlg");

  ASSERT_EQ(dialog->items.size(), 2u);
  const DialogItem& button = dialog->items[0];
  EXPECT_EQ(button.id, 1001u);
  EXPECT_TRUE(button.windowClass.IsOrdinal(kButtonClass));
  EXPECT_EQ(button.title.text, u"确定");
  EXPECT_EQ(std::vector<int>({button.x, button.y, button.cx, button.cy}), std::vector<int>({3, 4, 40, 14}));
  EXPECT_TRUE(button.creationData.empty());
  // These fields come out right only if the parser skips the two padding bytes before this item;
  // otherwise each one would be read two bytes early.
  const DialogItem& list = dialog->items[1];
  EXPECT_EQ(list.id, 1002u);
  EXPECT_EQ(list.exStyle, static_cast<std::uint32_t>(WS_EX_CLIENTEDGE));
  EXPECT_EQ(list.windowClass.text, u"SysListView32");
  EXPECT_TRUE(list.title.IsOrdinal(5));
  EXPECT_EQ(list.creationData, std::vector<std::uint8_t>({0xAA, 0xBB, 0xCC}));
}

TEST(DialogTemplateTest, ReadsTheExtendedForm) {
  const std::vector<std::uint8_t> bytes = Extended();
  std::string error;
  const auto dialog = ParseDialogTemplate(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(dialog) << error;
  EXPECT_TRUE(dialog->extended);
  EXPECT_EQ(dialog->helpId, 77u);
  EXPECT_EQ(dialog->exStyle, static_cast<std::uint32_t>(WS_EX_APPWINDOW));
  EXPECT_EQ(dialog->style, static_cast<std::uint32_t>(WS_POPUP | DS_SETFONT | DS_FIXEDSYS));
  EXPECT_EQ(dialog->title, u"配置工具");
  // A lone zero word must give no ordinal at all, not an ordinal of 0, and an empty text.
  EXPECT_FALSE(dialog->menu.ordinal);
  EXPECT_TRUE(dialog->menu.text.empty());
  ASSERT_TRUE(dialog->font);
  EXPECT_EQ(dialog->font->pointSize, 9);
  EXPECT_EQ(dialog->font->weight, 700);
  EXPECT_TRUE(dialog->font->italic);
  EXPECT_EQ(dialog->font->charset, 1);
  EXPECT_EQ(dialog->font->typeface, u"MS Shell Dlg");

  ASSERT_EQ(dialog->items.size(), 2u);
  EXPECT_EQ(dialog->items[0].helpId, 5u);
  EXPECT_EQ(dialog->items[0].id, 70000u) << "32-bit ids";
  EXPECT_TRUE(dialog->items[0].windowClass.IsOrdinal(kStaticClass));
  EXPECT_EQ(dialog->items[0].title.text, u"密码：");
  EXPECT_EQ(dialog->items[1].id, 1000u);
  EXPECT_EQ(dialog->items[1].style, static_cast<std::uint32_t>(WS_CHILD | ES_PASSWORD));
  EXPECT_TRUE(dialog->items[1].title.text.empty());
  EXPECT_EQ(dialog->items[1].creationData, std::vector<std::uint8_t>({0x01, 0x02}));
}

TEST(DialogTemplateTest, WithoutSetFontThereIsNoFontField) {
  Builder b;
  // The style lacks DS_SETFONT and the title is followed directly by the padding and the item. A
  // parser that read a font regardless would take its point size from that padding and lose the
  // item's place.
  b.U32(WS_POPUP).U32(0).U16(1).U16(0).U16(0).U16(10).U16(10).U16(0).U16(0).Text(u"x");
  b.Align4().U32(WS_CHILD).U32(0).U16(1).U16(2).U16(3).U16(4).U16(9).Ordinal(0x0082).Text(u"y").U16(0);
  std::string error;
  const auto dialog = ParseDialogTemplate(b.bytes().data(), b.bytes().size(), &error);
  ASSERT_TRUE(dialog) << error;
  EXPECT_FALSE(dialog->font);
  ASSERT_EQ(dialog->items.size(), 1u);
  EXPECT_EQ(dialog->items[0].id, 9u);
  EXPECT_EQ(dialog->items[0].title.text, u"y");
}

TEST(DialogTemplateTest, ATemplateThatEndsEarlyIsRefusedWherever) {
  for (const auto& bytes : {Classic(), Extended()}) {
    // Tries each length from 0 up to one byte short of the whole. Cutting Classic() to 102 bytes
    // ends it exactly after the first item, and it is still refused because the header counts two.
    // At 158 the last creation data byte is what is missing.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      // Made anew for each length, so that a message from an earlier cut cannot satisfy the check
      // below.
      std::string error;
      const auto dialog = ParseDialogTemplate(bytes.data(), size, &error);
      EXPECT_FALSE(dialog) << "cut to " << size << " of " << bytes.size() << " bytes";
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(DialogTemplateTest, MoreItemsCountedThanThereAreIsRefused) {
  std::vector<std::uint8_t> bytes = Extended();
  // Changes the low byte of the count from 2 to 3; the high byte is already 0. The two real items
  // still parse, and the read of a third fails at the end of the bytes.
  bytes[16] = 3;  // the item count of the extended header
  std::string error;
  EXPECT_FALSE(ParseDialogTemplate(bytes.data(), bytes.size(), &error));
  // The reason has to name an item, which shows that the header was accepted and the refusal came
  // from the item loop.
  EXPECT_NE(error.find("item"), std::string::npos) << error;
}

}  // namespace
}  // namespace dorvane::win32::testing
