// SPDX-License-Identifier: Apache-2.0
// Reading a dialog template resource (RT_DIALOG) as the dialog manager
// does: the classic DLGTEMPLATE with its DLGITEMTEMPLATEs and the extended
// DLGTEMPLATEEX with DLGITEMTEMPLATEEXs, their variable-length parts (menu,
// class, title, font, creation data) and DWORD alignment of each item.
#ifndef DORVANE_WIN32_TESTS_DIALOG_TEMPLATE_H_
#define DORVANE_WIN32_TESTS_DIALOG_TEMPLATE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::win32::testing {

// A template field that is either a number (0xFFFF followed by an ordinal)
// or a UTF-16 text; "none" (a lone zero) reads as an empty text.
struct NameOrOrdinal {
  std::optional<std::uint16_t> ordinal;
  std::u16string text;

  bool IsOrdinal(std::uint16_t value) const { return ordinal && *ordinal == value; }
};

struct DialogItem {
  std::uint32_t helpId = 0;  // extended templates only
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t id = 0;  // 16 bits in the classic form
  NameOrOrdinal windowClass;
  NameOrOrdinal title;
  std::vector<std::uint8_t> creationData;
};

struct DialogFont {
  std::uint16_t pointSize = 0;
  std::uint16_t weight = 0;  // extended templates only
  bool italic = false;       // extended templates only
  std::uint8_t charset = 0;  // extended templates only
  std::u16string typeface;
};

struct DialogTemplate {
  bool extended = false;
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::u16string title;
  std::optional<DialogFont> font;  // present with DS_SETFONT (or DS_SHELLFONT)
  std::vector<DialogItem> items;
};

// The template in bytes[0, size), or nothing with the reason in *error
// when the bytes end early or hold something no template holds.
std::optional<DialogTemplate> ParseDialogTemplate(const void* bytes, std::size_t size, std::string* error);

// The predefined control classes by their ordinals in a template.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kEditClass = 0x0081;
constexpr std::uint16_t kStaticClass = 0x0082;
constexpr std::uint16_t kListBoxClass = 0x0083;
constexpr std::uint16_t kScrollBarClass = 0x0084;
constexpr std::uint16_t kComboBoxClass = 0x0085;

}  // namespace dorvane::win32::testing

#endif  // DORVANE_WIN32_TESTS_DIALOG_TEMPLATE_H_
