// SPDX-License-Identifier: Apache-2.0
#include "tool/core/dialog_layout.h"

#include "tool/core/control_ids.h"

namespace dorvane {

namespace {
// Short names for the kinds, local to this file, so that each control fits on one row of the
// table.
constexpr ControlKind kLabel = ControlKind::kLabel;
constexpr ControlKind kGroup = ControlKind::kGroupBox;
constexpr ControlKind kEdit = ControlKind::kEdit;
// Used for the login box and the three boxes of the password change, so what is typed there is
// masked.
constexpr ControlKind kPassword = ControlKind::kPasswordEdit;
constexpr ControlKind kReadOnly = ControlKind::kReadOnlyEdit;
constexpr ControlKind kMultiLine = ControlKind::kMultiLineReadOnly;
constexpr ControlKind kButton = ControlKind::kButton;
// Only the hidden row with id 1 has this kind, so no visible button is marked as the default.
constexpr ControlKind kDefault = ControlKind::kDefaultButton;
// For a row of this kind the height includes the opened list: the recorder list runs from y 55 to
// 55 + 80 = 135, just inside its group, which ends at 5 + 132 = 137.
constexpr ControlKind kList = ControlKind::kDropDownList;
constexpr ControlKind kCheck = ControlKind::kCheckBox;
// These name the values of ControlLayout::hidden, so shown is false. The field beside it is a bool
// too, and the compiler accepts the two in the wrong order: kHidden in the last place would put a
// control in the panel instead of hiding it.
constexpr bool kShown = false;
constexpr bool kHidden = true;
// Values of ControlLayout::inPanel, the last field of a row. Hidden and inPanel are independent: a
// panel row is still marked kShown, because the panel's visibility is decided by the toggle and
// not by the row.
constexpr bool kMain = false;
constexpr bool kPanel = true;
}  // namespace

// Each row gives id, kind, text, x, y, width, height, hidden and inPanel. The three columns share
// one grid, 220 units apart: labels start at 15, 235 and 455, boxes at 67, 287 and 507. The widest
// groups end at 12 + 201 = 213, 232 + 201 = 433 and 452 + 201 = 653, inside the limits 225, 445
// and 665; the lowest end at y 374, inside the height of 385. Ids 1 and 2 are plain numbers
// because control_ids.h leaves IDOK and IDCANCEL to the toolkits. The texts are defaults, which
// ApplyLanguageTexts may replace later.
const ControlLayout kDialogLayout[] = {
    // Template 102.
    {IDC_PASSWORD_LABEL, kLabel, "密码：", 15, 20, 47, 8, kShown, kMain},
    {IDC_PASSWORD, kPassword, "", 67, 17, 77, 14, kShown, kMain},
    {IDC_LOGIN, kButton, "登录", 150, 17, 50, 14, kShown, kMain},
    {IDC_LOGOUT, kButton, "退出登录", 27, 48, 50, 14, kShown, kMain},
    {IDC_TIME_SYNC, kButton, "时间同步", 88, 48, 50, 14, kShown, kMain},
    {IDC_STORAGE_MODE, kButton, "U盘模式", 149, 48, 50, 14, kShown, kMain},
    {IDC_LANGUAGE_LABEL, kLabel, "语言：", 15, 81, 47, 8, kShown, kMain},
    {IDC_LANGUAGE, kList, "", 67, 79, 77, 59, kShown, kMain},
    {IDC_MODIFY_PASSWORD_GROUP, kGroup, "修改密码", 12, 101, 201, 79, kShown, kMain},
    {IDC_OLD_PASSWORD_LABEL, kLabel, "旧密码：", 15, 115, 47, 8, kShown, kMain},
    {IDC_OLD_PASSWORD, kPassword, "", 67, 113, 77, 14, kShown, kMain},
    {IDC_NEW_PASSWORD_LABEL, kLabel, "新密码：", 15, 135, 47, 8, kShown, kMain},
    {IDC_NEW_PASSWORD, kPassword, "", 68, 133, 77, 14, kShown, kMain},
    {IDC_CONFIRM_PASSWORD_LABEL, kLabel, "确认密码：", 15, 155, 47, 8, kShown, kMain},
    {IDC_CONFIRM_PASSWORD, kPassword, "", 67, 153, 77, 14, kShown, kMain},
    {IDC_MODIFY_PASSWORD, kButton, "修改", 153, 113, 50, 14, kShown, kMain},
    {IDC_DEVICE_INFO_GROUP, kGroup, "设备信息", 12, 186, 201, 188, kShown, kMain},
    {IDC_DEVICE_ID_LABEL, kLabel, "设备ID:", 15, 201, 47, 8, kShown, kMain},
    {IDC_DEVICE_ID, kEdit, "", 67, 198, 77, 14, kShown, kMain},
    {IDC_USER_NAME_LABEL, kLabel, "姓名：", 15, 219, 47, 8, kShown, kMain},
    {IDC_USER_NAME, kEdit, "", 67, 219, 77, 14, kShown, kMain},
    {IDC_USER_NO_LABEL, kLabel, "编号：", 15, 240, 47, 8, kShown, kMain},
    {IDC_USER_NO, kEdit, "", 67, 240, 77, 14, kShown, kMain},
    {IDC_UNIT_NAME_LABEL, kLabel, "单位名称：", 15, 262, 47, 8, kShown, kMain},
    {IDC_UNIT_NAME, kEdit, "", 67, 261, 77, 14, kShown, kMain},
    {IDC_UNIT_NO_LABEL, kLabel, "单位编号：", 15, 282, 47, 8, kShown, kMain},
    {IDC_UNIT_NO, kEdit, "", 67, 282, 77, 14, kShown, kMain},
    {IDC_RESOLUTION_LABEL, kLabel, "分辨率：", 15, 303, 47, 8, kShown, kMain},
    {IDC_RESOLUTION, kEdit, "", 67, 303, 77, 14, kShown, kMain},
    {IDC_BATTERY_LABEL, kLabel, "电池电量：", 15, 324, 47, 8, kShown, kMain},
    {IDC_BATTERY, kEdit, "", 67, 324, 77, 14, kShown, kMain},
    {IDC_GET_INFO, kButton, "获取", 47, 347, 43, 14, kShown, kMain},
    {IDC_SET_INFO, kButton, "设置", 101, 347, 43, 14, kShown, kMain},
    {1, kDefault, "确定", 158, 304, 50, 14, kHidden, kMain},
    {2, kButton, "取消", 159, 325, 50, 14, kHidden, kMain},

    // Beside their boxes and the language list.
    {IDC_GET_RESOLUTION, kButton, "读取", 150, 303, 50, 14, kShown, kMain},
    {IDC_GET_BATTERY, kButton, "读取", 150, 324, 50, 14, kShown, kMain},
    {IDC_MORE, kButton, "更多 >>", 150, 79, 50, 14, kShown, kMain},

    // The extra panel.
    {IDC_ID_CODE_LABEL, kLabel, "识别码：", 235, 20, 47, 8, kShown, kPanel},
    {IDC_ID_CODE, kReadOnly, "", 287, 17, 77, 14, kShown, kPanel},
    {IDC_GET_ID_CODE, kButton, "读取", 370, 17, 50, 14, kShown, kPanel},
    {IDC_FACE_GROUP, kGroup, "人脸信息", 232, 40, 201, 226, kShown, kPanel},
    {IDC_FACE_NAME_LABEL, kLabel, "姓名：", 235, 55, 47, 8, kShown, kPanel},
    {IDC_FACE_NAME, kEdit, "", 287, 52, 140, 14, kShown, kPanel},
    {IDC_FACE_SEX_LABEL, kLabel, "性别：", 235, 73, 47, 8, kShown, kPanel},
    {IDC_FACE_SEX, kEdit, "", 287, 70, 140, 14, kShown, kPanel},
    {IDC_FACE_BIRTHDAY_LABEL, kLabel, "出生日期：", 235, 91, 47, 8, kShown, kPanel},
    {IDC_FACE_BIRTHDAY, kEdit, "", 287, 88, 140, 14, kShown, kPanel},
    {IDC_FACE_ID_CARD_LABEL, kLabel, "身份证号：", 235, 109, 47, 8, kShown, kPanel},
    {IDC_FACE_ID_CARD, kEdit, "", 287, 106, 140, 14, kShown, kPanel},
    {IDC_FACE_NATIVE_PLACE_LABEL, kLabel, "籍贯：", 235, 127, 47, 8, kShown, kPanel},
    {IDC_FACE_NATIVE_PLACE, kEdit, "", 287, 124, 140, 14, kShown, kPanel},
    {IDC_FACE_TELEPHONE_LABEL, kLabel, "电话：", 235, 145, 47, 8, kShown, kPanel},
    {IDC_FACE_TELEPHONE, kEdit, "", 287, 142, 140, 14, kShown, kPanel},
    {IDC_FACE_ID_CARD_ADDR_LABEL, kLabel, "证件地址：", 235, 163, 47, 8, kShown, kPanel},
    {IDC_FACE_ID_CARD_ADDR, kEdit, "", 287, 160, 140, 14, kShown, kPanel},
    {IDC_FACE_LIVE_ADDR_LABEL, kLabel, "居住地址：", 235, 181, 47, 8, kShown, kPanel},
    {IDC_FACE_LIVE_ADDR, kEdit, "", 287, 178, 140, 14, kShown, kPanel},
    {IDC_FACE_EDUCATION_LABEL, kLabel, "学历：", 235, 199, 47, 8, kShown, kPanel},
    {IDC_FACE_EDUCATION, kEdit, "", 287, 196, 140, 14, kShown, kPanel},
    {IDC_FACE_MARRIED, kCheck, "已婚", 287, 214, 77, 10, kShown, kPanel},
    {IDC_FACE_REMARK_LABEL, kLabel, "备注：", 235, 231, 47, 8, kShown, kPanel},
    {IDC_FACE_REMARK, kEdit, "", 287, 228, 140, 14, kShown, kPanel},
    {IDC_SEND_FACE_INFO, kButton, "发送", 287, 247, 60, 14, kShown, kPanel},
    {IDC_UPLOAD_PHOTO, kButton, "上传照片", 352, 247, 60, 14, kShown, kPanel},
    {IDC_RAW_GROUP, kGroup, "消息调试", 232, 272, 201, 102, kShown, kPanel},
    {IDC_RAW_REQUEST, kEdit, "", 240, 286, 130, 14, kShown, kPanel},
    {IDC_SEND_RAW, kButton, "发送", 376, 286, 50, 14, kShown, kPanel},
    {IDC_RAW_REPLY, kMultiLine, "", 240, 306, 186, 62, kShown, kPanel},

    // The panel's second column.
    {IDC_RECORDER_GROUP, kGroup, "记录仪", 452, 5, 201, 132, kShown, kPanel},
    {IDC_CONNECTED_LABEL, kLabel, "已连接：", 455, 20, 47, 8, kShown, kPanel},
    {IDC_CONNECTED, kReadOnly, "", 507, 17, 140, 14, kShown, kPanel},
    // Two lines of the longest status text, descenders included.
    {IDC_STATUS, kLabel, "", 455, 35, 192, 18, kShown, kPanel},
    {IDC_RECORDER_LABEL, kLabel, "选择：", 455, 58, 47, 8, kShown, kPanel},
    // Its height holds the opened list, which covers nothing below it. It is
    // as wide as the connected box, so a serial with the longest state name
    // of either language ("emulator-5556  (not authorized)") shows whole.
    {IDC_RECORDER, kList, "", 507, 55, 140, 80, kShown, kPanel},
    {IDC_REFRESH_RECORDERS, kButton, "刷新", 455, 73, 47, 14, kShown, kPanel},
    // Every recorder at once, in a window of its own: below the chooser's
    // button, clear of the list the chooser drops.
    {IDC_FLEET_BOARD, kButton, "总览...", 455, 91, 47, 14, kShown, kPanel},
    {IDC_LOG_GROUP, kGroup, "操作记录", 452, 141, 201, 233, kShown, kPanel},
    {IDC_LOG, kMultiLine, "", 460, 155, 186, 213, kShown, kPanel},
};

// Must stand in this file, after the table: the header declares the array without a bound, so
// sizeof cannot be applied to it elsewhere. The count follows the rows by itself when one is added
// or removed. It is a constant expression, so it is set before any dynamic initializer of another
// file could read it.
const std::size_t kDialogLayoutCount = sizeof kDialogLayout / sizeof kDialogLayout[0];

// Walks the table from the start and returns the first match, so an id used twice would hide its
// later row. The result points into the static table: it stays valid for the whole run, and the
// caller must not free it.
const ControlLayout* FindControl(int id) {
  // The loop variable has to be a reference: with a copy, the address returned below would be that
  // of a local that is gone after the return.
  for (const ControlLayout& control : kDialogLayout) {
    if (control.id == id) return &control;
  }
  // Reached for an id without a row, such as the menu command IDM_ABOUTBOX (16), so a caller has
  // to test the result before using it.
  return nullptr;
}

}  // namespace dorvane
