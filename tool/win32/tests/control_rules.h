// SPDX-License-Identifier: Apache-2.0
// What a control of each kind of the layout must be on Windows, for the
// checks of the resource template and of the controls the running dialog
// has: its window class and the style bits that make the kind.
#ifndef DORVANE_WIN32_TESTS_CONTROL_RULES_H_
#define DORVANE_WIN32_TESTS_CONTROL_RULES_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "tool/core/dialog_layout.h"
#include "dialog_template.h"

namespace dorvane::win32::testing {

struct ControlRule {
  std::uint16_t classOrdinal;  // in a template
  const char* className;       // of a window
  DWORD typeMask;              // the bits that hold the control's type...
  DWORD type;                  // ...and their value
  DWORD required;              // bits it must have
  DWORD forbidden;             // bits it must not have
  bool bordered;               // WS_BORDER, or the sunken edge that replaces it
};

inline ControlRule RuleFor(ControlKind kind) {
  constexpr DWORD kEditKinds = ES_PASSWORD | ES_READONLY | ES_MULTILINE;
  switch (kind) {
    case ControlKind::kLabel:
      return {kStaticClass, "Static", SS_TYPEMASK, SS_LEFT, 0, WS_TABSTOP, false};
    case ControlKind::kGroupBox:
      return {kButtonClass, "Button", BS_TYPEMASK, BS_GROUPBOX, 0, WS_TABSTOP, false};
    case ControlKind::kEdit:
      return {kEditClass, "Edit", 0, 0, WS_TABSTOP | ES_AUTOHSCROLL, kEditKinds, true};
    case ControlKind::kPasswordEdit:
      return {kEditClass, "Edit", 0, 0, WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, ES_READONLY | ES_MULTILINE, true};
    case ControlKind::kReadOnlyEdit:
      return {kEditClass, "Edit", 0, 0, WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, ES_PASSWORD | ES_MULTILINE, true};
    case ControlKind::kMultiLineReadOnly:
      return {kEditClass, "Edit", 0, 0, WS_TABSTOP | ES_MULTILINE | ES_READONLY | WS_VSCROLL, ES_PASSWORD, true};
    case ControlKind::kButton:
      return {kButtonClass, "Button", BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP, 0, false};
    case ControlKind::kDefaultButton:
      return {kButtonClass, "Button", BS_TYPEMASK, BS_DEFPUSHBUTTON, WS_TABSTOP, 0, false};
    case ControlKind::kDropDownList:
      return {kComboBoxClass, "ComboBox", 0x3, CBS_DROPDOWNLIST, WS_TABSTOP | WS_VSCROLL, CBS_SORT, false};
    case ControlKind::kCheckBox:
      return {kButtonClass, "Button", BS_TYPEMASK, BS_AUTOCHECKBOX, WS_TABSTOP, 0, false};
  }
  return {};
}

// What is wrong with a control of this kind that has these styles, or "".
// A combo box window hands its scroll bar style on to its list once made
// (liveWindow), which shows the bar only when it needs one: the template
// alone shows the style.
inline std::string StyleProblems(ControlKind kind, DWORD style, DWORD exStyle, bool liveWindow = false) {
  ControlRule rule = RuleFor(kind);
  if (liveWindow && kind == ControlKind::kDropDownList) rule.required &= ~static_cast<DWORD>(WS_VSCROLL);
  std::string problems;
  if ((style & rule.typeMask) != rule.type) problems += " wrong type;";
  if ((style & rule.required) != rule.required) problems += " lacks required bits;";
  if ((style & rule.forbidden) != 0) problems += " has forbidden bits;";
  if (!(style & WS_CHILD)) problems += " not a child;";
  const bool bordered = (style & WS_BORDER) != 0 || (exStyle & WS_EX_CLIENTEDGE) != 0;
  if (bordered != rule.bordered) problems += rule.bordered ? " no border;" : " a border;";
  return problems;
}

}  // namespace dorvane::win32::testing

#endif  // DORVANE_WIN32_TESTS_CONTROL_RULES_H_
