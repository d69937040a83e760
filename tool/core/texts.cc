// SPDX-License-Identifier: Apache-2.0
#include "tool/core/texts.h"

#include "tool/core/control_ids.h"

namespace dorvane {

// Pairs each JSON member with the control it labels. The spellings, "battary" included, are lookup
// keys and must match Config.ini. Keep kControlTextCount in step: a missing row would still
// compile, leaving a null member with id 0, which is kCaptionId.
const ControlText kControlTexts[kControlTextCount] = {
    {"window", kCaptionId},
    {"password", IDC_PASSWORD_LABEL},
    {"language", IDC_LANGUAGE_LABEL},
    {"login", IDC_LOGIN},
    {"logout", IDC_LOGOUT},
    {"time_sync", IDC_TIME_SYNC},
    {"msdc", IDC_STORAGE_MODE},
    {"modify_pwd", IDC_MODIFY_PASSWORD_GROUP},
    {"old_pwd", IDC_OLD_PASSWORD_LABEL},
    {"newPwd", IDC_NEW_PASSWORD_LABEL},
    {"confirm", IDC_CONFIRM_PASSWORD_LABEL},
    {"modify", IDC_MODIFY_PASSWORD},
    {"dev_info", IDC_DEVICE_INFO_GROUP},
    {"dev_id", IDC_DEVICE_ID_LABEL},
    {"user_name", IDC_USER_NAME_LABEL},
    {"user_no", IDC_USER_NO_LABEL},
    {"unit_name", IDC_UNIT_NAME_LABEL},
    {"unit_no", IDC_UNIT_NO_LABEL},
    {"resolution", IDC_RESOLUTION_LABEL},
    {"battary", IDC_BATTERY_LABEL},
    {"get", IDC_GET_INFO},
    {"set", IDC_SET_INFO},
};

// "read" and "send" appear in several rows on purpose, so one configured text labels all those
// buttons. The default texts are Chinese and stay visible until the configuration supplies a
// replacement.
const ExtraControlText kExtraControlTexts[kExtraControlTextCount] = {
    {"more", IDC_MORE, "更多 >>"},
    {"read", IDC_GET_RESOLUTION, "读取"},
    {"read", IDC_GET_BATTERY, "读取"},
    {"id_code", IDC_ID_CODE_LABEL, "识别码："},
    {"read", IDC_GET_ID_CODE, "读取"},
    {"face_info", IDC_FACE_GROUP, "人脸信息"},
    {"name", IDC_FACE_NAME_LABEL, "姓名："},
    {"sex", IDC_FACE_SEX_LABEL, "性别："},
    {"birthday", IDC_FACE_BIRTHDAY_LABEL, "出生日期："},
    {"IDCard", IDC_FACE_ID_CARD_LABEL, "身份证号："},
    {"nativePlace", IDC_FACE_NATIVE_PLACE_LABEL, "籍贯："},
    {"telephone", IDC_FACE_TELEPHONE_LABEL, "电话："},
    {"IDCardAddr", IDC_FACE_ID_CARD_ADDR_LABEL, "证件地址："},
    {"liveAddr", IDC_FACE_LIVE_ADDR_LABEL, "居住地址："},
    {"education", IDC_FACE_EDUCATION_LABEL, "学历："},
    {"isMarriage", IDC_FACE_MARRIED, "已婚"},
    {"remark", IDC_FACE_REMARK_LABEL, "备注："},
    {"send", IDC_SEND_FACE_INFO, "发送"},
    {"upload", IDC_UPLOAD_PHOTO, "上传照片"},
    {"raw", IDC_RAW_GROUP, "消息调试"},
    {"send", IDC_SEND_RAW, "发送"},
    {"recorder", IDC_RECORDER_GROUP, "记录仪"},
    {"choose", IDC_RECORDER_LABEL, "选择："},
    {"refresh", IDC_REFRESH_RECORDERS, "刷新"},
    {"board", IDC_FLEET_BOARD, "总览..."},
    {"connected", IDC_CONNECTED_LABEL, "已连接："},
    {"activity", IDC_LOG_GROUP, "操作记录"},
};

// The first column is compared with adb's own state words, so it must not be translated; the
// second is the member that holds the wording to show. "authorizing" has no row and therefore
// appears as adb writes it.
const StateText kStateTexts[kStateTextCount] = {
    {"device", "state_device"},
    {"offline", "state_offline"},
    {"unauthorized", "state_unauthorized"},
};

// Indexed by language number minus one: language 2 reads slot 1, the English text. Slots 3 and 4
// hold empty strings rather than null pointers.
const char* const kConfigErrorTexts[kLanguageSlots] = {"ini配置文件信息错误", "ini file info error", "", ""};

const char* const kLanguageItems[kLanguageItemCount] = {"中文", "english"};

// The '&' makes A the item's access key in a Windows menu.
const char kAboutMenuText[] = "关于 Dorvane(&A)...";
const char kSocketsInitFailedText[] = "Windows 套接字初始化失败。";
const char kAboutCaption[] = "关于 Dorvane";
const char kAboutText[] = "Dorvane，1.0 版";

namespace message {
// A new key needs its constant, its entry here and a higher kCount. Too many entries fail to
// compile, but too few leave null pointers at the end.
const char* const kAll[kCount] = {
    kPwdEmpty,     kLoginSucceeded,  kLoginError,     kSyncSucceeded, kSyncError,   kMsdcSucceeded, kMsdcError,
    kResolutionError, kBatteryError, kGetInfoError,   kSerialEmpty,   kSetInfoSucceeded, kSetInfoError,
    kModifyPwdEmpty, kNotSame,       kSendError,      kSendTimeout,   kModifySucceeded, kModifyError,
};
// Not every login cause is here: the keys that MessageKeyOf returns for a refused password and a
// missing chosen recorder are in kStatus.
const char* const kOwn[kOwnCount] = {
    kNoAdb, kNoRecorder, kChooseRecorder, kUnauthorized, kOffline, kNoAnswer,
};
const char* const kClaim[kClaimCount] = {kClaimBusy, kClaimFailed, kClaimNoSerial};
const char* const kStatus[kStatusCount] = {
    kWrongPassword, kChosenGone, kLost,       kBack,        kAdbWaiting, kClockSet,
    kFaceSent,      kUploadDone, kUploadFailed, kAdbNoStart, kAdbTooLong, kLogFile, kAdbExit,
};
}  // namespace message

namespace logtext {
// kLost and kBack here are the logtext constants, not those of message. The strings are equal, but
// they are looked up in different sections, so each list must stay in its own namespace.
const char* const kAll[kCount] = {
    kListed, kLoginOk, kLoginFailed, kLogout,  kLost,   kBack,   kDone,     kFailed, kNoReply, kRefused, kNotDone, kNotSent,
    kNotClaimed, kIdCode, kClock,    kMsdc,    kResolution, kBattery, kGetInfo, kSetInfo, kPassword, kFace,    kUpload,  kRaw,
};
}  // namespace logtext

// The patterns in parentheses are part of the displayed name; changing them here alters only what
// the user reads.
const char kPictureFilterName[] = "图片类型 (*.jpg;*.jpeg;*.png;*.bmp)";
const char kAllFilesFilterName[] = "所有文件 (*.*)";

}  // namespace dorvane
