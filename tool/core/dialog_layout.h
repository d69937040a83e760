// SPDX-License-Identifier: Apache-2.0
// The main dialog's controls: template 102 as the resource gives it, and
// Dorvane's extra panel for the commands that template lacks. Positions and
// sizes are dialog units of the "MS Shell Dlg" 9-point font. Both hosts
// build the dialog from this table (the Win32 resource script mirrors it),
// so the controls, ids, texts and places are the same everywhere.
//
// Placement of what template 102 lacks, without moving any of its controls:
// the buttons 1015 and 1017 stand beside the resolution and battery boxes
// (where only the hidden OK and Cancel buttons are), the panel toggle IDC_MORE
// beside the language list, and everything else in a panel to the right of
// the template (x >= kDialogWidth) that the toggle shows by widening the
// dialog to kExpandedDialogWidth. The panel has two columns: the commands
// template 102 lacks, then the recorder chooser, the status line and the
// activity log (x >= kRecorderColumnX).
#ifndef DORVANE_CORE_DIALOG_LAYOUT_H_
#define DORVANE_CORE_DIALOG_LAYOUT_H_

#include <cstddef>

namespace dorvane {

enum class ControlKind {
  kLabel,
  kGroupBox,
  kEdit,               // single line, border, scrolls horizontally
  kPasswordEdit,       // kEdit with masked input
  kReadOnlyEdit,       // kEdit the user cannot change
  kMultiLineReadOnly,  // several lines, vertical scroll bar, read-only
  kButton,
  kDefaultButton,
  kDropDownList,  // combo box without edit field, unsorted, vertical scroll bar
  kCheckBox,
};

struct ControlLayout {
  int id;
  ControlKind kind;
  const char* text;  // default text
  int x, y, width, height;
  bool hidden;   // created but never shown (the toolkit's OK and Cancel)
  bool inPanel;  // part of the extra panel, shown with IDC_MORE
};

constexpr int kDialogWidth = 225;
constexpr int kDialogHeight = 385;
constexpr int kExpandedDialogWidth = 665;
constexpr int kRecorderColumnX = 445;
constexpr char kDialogCaption[] = "配置工具";
constexpr char kDialogFont[] = "MS Shell Dlg";
constexpr int kDialogFontPoints = 9;

// All controls in tab order: template 102's first, then Dorvane's.
extern const ControlLayout kDialogLayout[];
extern const std::size_t kDialogLayoutCount;

// The entry of a control, or nullptr.
const ControlLayout* FindControl(int id);

}  // namespace dorvane

#endif  // DORVANE_CORE_DIALOG_LAYOUT_H_
