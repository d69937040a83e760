// SPDX-License-Identifier: Apache-2.0
// The fixed texts of the tool, the names it looks up in Config.ini and the
// language numbers.
//
// Like every text of the tool, these are byte strings in the ANSI code
// page. The source file is UTF-8, which is the code page on Linux; the
// Windows build compiles the core with -fexec-charset=CP936 so that the
// Chinese literals become code page 936 bytes there.
#ifndef DORVANE_CORE_TEXTS_H_
#define DORVANE_CORE_TEXTS_H_

#include <cstddef>

namespace dorvane {

// Languages: number n uses slot n - 1 of each text table. 1 and 2 have
// texts; 3 and 4 have slots that stay empty.
constexpr int kLanguageChinese = 1;
constexpr int kLanguageEnglish = 2;
constexpr int kLanguageSlots = 4;

// Config.ini.
constexpr char kConfigFileName[] = "Config.ini";
constexpr char kSectionLanguage[] = "language";
constexpr char kKeyLanguage[] = "language";
constexpr char kDefaultLanguage[] = "1";
constexpr char kSectionText[] = "text";
constexpr char kSectionMessageBox[] = "message_box";
// Dorvane's own texts, in objects of their own: a value holds at most 1023
// bytes, which the delivered texts nearly fill.
constexpr char kSectionMoreText[] = "text_more";
constexpr char kSectionMoreMessageBox[] = "message_box_more";
// What the dialog says of its recorders, the clock and the upload, and the
// activity log's lines: templates whose {name} parts the dialog fills in.
constexpr char kSectionStatus[] = "message_box_status";
constexpr char kSectionLogText[] = "log_text";
constexpr char kKeyChinese[] = "chinese";
constexpr char kKeyEnglish[] = "english";
// A value is read into a buffer of this size: longer values are cut to
// one byte less.
constexpr std::size_t kProfileValueSize = 1024;

// The caption and labels of a "text" object. id kCaptionId is the dialog's
// caption. An entry whose member is missing, or not a string, empties its
// control.
constexpr int kCaptionId = 0;
struct ControlText {
  const char* member;
  int id;
};
constexpr std::size_t kControlTextCount = 22;
extern const ControlText kControlTexts[kControlTextCount];

// Labels of the controls that template 102 lacks (the extra panel and the
// buttons beside 1036 and 1016), looked up in the "text" object, then in the
// "text_more" one. One member may label several controls. A
// missing member leaves its control as it is, showing defaultText until a
// language supplies one.
struct ExtraControlText {
  const char* member;
  int id;
  const char* defaultText;
};
constexpr std::size_t kExtraControlTextCount = 27;
extern const ExtraControlText kExtraControlTexts[kExtraControlTextCount];

// Shown in place of a message whose text is missing, by language slot.
extern const char* const kConfigErrorTexts[kLanguageSlots];

// The items of the language combo box, index n - 1 for language n.
constexpr int kLanguageItemCount = 2;
extern const char* const kLanguageItems[kLanguageItemCount];

// Resources of the hosts: string 101 (the about item of the system menu),
// string 103 (Windows Sockets could not be started), the about box.
extern const char kAboutMenuText[];
extern const char kSocketsInitFailedText[];
extern const char kAboutCaption[];
extern const char kAboutText[];

// Keys of the "message_box" objects.
namespace message {
constexpr char kPwdEmpty[] = "pwd_empty";
constexpr char kLoginSucceeded[] = "login_successed";
constexpr char kLoginError[] = "login_err";
constexpr char kSyncSucceeded[] = "sync_suc";
constexpr char kSyncError[] = "sync_err";
constexpr char kMsdcSucceeded[] = "msdc_suc";
constexpr char kMsdcError[] = "msdc_err";
constexpr char kResolutionError[] = "get_r";
constexpr char kBatteryError[] = "get_b";
constexpr char kGetInfoError[] = "get_info";
constexpr char kSerialEmpty[] = "serial_em";
constexpr char kSetInfoSucceeded[] = "set_s";
constexpr char kSetInfoError[] = "set_e";
constexpr char kModifyPwdEmpty[] = "modify_pwd";
constexpr char kNotSame[] = "not_same";
constexpr char kSendError[] = "send_err";
constexpr char kSendTimeout[] = "send_timeout";
constexpr char kModifySucceeded[] = "modify_su";
constexpr char kModifyError[] = "modify_e";
constexpr std::size_t kCount = 19;
// All keys, in the order above.
extern const char* const kAll[kCount];

// Dorvane's own keys: why a login failed. A missing one shows the configuration-error
// text like any other.
constexpr char kNoAdb[] = "no_adb";
constexpr char kNoRecorder[] = "no_device";
constexpr char kChooseRecorder[] = "choose_device";
constexpr char kUnauthorized[] = "unauthorized";
constexpr char kOffline[] = "offline";
constexpr char kNoAnswer[] = "no_answer";
constexpr std::size_t kOwnCount = 6;
extern const char* const kOwn[kOwnCount];

// Dorvane's own keys, beside those: why a write was not made because the
// recorder could not be claimed (host.h, ClaimRecorder).
constexpr char kClaimBusy[] = "claim_busy";            // {serial} {holder}
constexpr char kClaimFailed[] = "claim_failed";        // {serial} {cause}
constexpr char kClaimNoSerial[] = "claim_no_serial";   // {}
constexpr std::size_t kClaimCount = 3;
extern const char* const kClaim[kClaimCount];
}  // namespace message

// Members of a "text" object naming the adb states in the chooser; a state
// without a member (or a missing one) is shown as adb writes it.
struct StateText {
  const char* state;
  const char* member;
};
constexpr std::size_t kStateTextCount = 3;
extern const StateText kStateTexts[kStateTextCount];

namespace message {
// Keys of the "message_box_status" objects, looked up like the others.
constexpr char kWrongPassword[] = "wrong_pwd";      // {}
constexpr char kChosenGone[] = "chosen_gone";       // {serial}
constexpr char kLost[] = "lost";                    // {serial}
constexpr char kBack[] = "back";                    // {serial}
constexpr char kAdbWaiting[] = "adb_wait";          // {}
constexpr char kClockSet[] = "clock_set";           // {time}
constexpr char kFaceSent[] = "face_sent";           // {serial}
constexpr char kUploadDone[] = "upload_done";       // {file} {serial}
constexpr char kUploadFailed[] = "upload_failed";   // {file} {cause}
constexpr char kAdbNoStart[] = "adb_no_start";      // {}
constexpr char kAdbTooLong[] = "adb_too_long";      // {seconds}
constexpr char kLogFile[] = "log_file";             // {path}
constexpr char kAdbExit[] = "adb_exit";             // {code}
constexpr std::size_t kStatusCount = 13;
extern const char* const kStatus[kStatusCount];
}  // namespace message

// Keys of the "log_text" objects: the activity log's lines, and the names of
// the commands they report ({what}).
namespace logtext {
constexpr char kListed[] = "listed";             // {count}
constexpr char kLoginOk[] = "login_ok";          // {serial}
constexpr char kLoginFailed[] = "login_failed";  // {serial} {cause}
constexpr char kLogout[] = "logout";             // {serial}
constexpr char kLost[] = "lost";                 // {serial}
constexpr char kBack[] = "back";                 // {serial}
constexpr char kDone[] = "done";                 // {what}
constexpr char kFailed[] = "failed";             // {what} {code}
constexpr char kNoReply[] = "no_reply";          // {what}
constexpr char kRefused[] = "refused";           // {what}
constexpr char kNotDone[] = "not_done";          // {what} {cause}
constexpr char kNotSent[] = "not_sent";          // {what}
constexpr char kNotClaimed[] = "not_claimed";    // {what} {cause}
constexpr char kIdCode[] = "id_code";
constexpr char kClock[] = "clock";               // {time}
constexpr char kMsdc[] = "msdc";
constexpr char kResolution[] = "resolution";
constexpr char kBattery[] = "battery";
constexpr char kGetInfo[] = "get_info";
constexpr char kSetInfo[] = "set_info";          // {fields}
constexpr char kPassword[] = "password";
constexpr char kFace[] = "face";
constexpr char kUpload[] = "upload";             // {file}
constexpr char kRaw[] = "raw";                   // {size}
constexpr std::size_t kCount = 24;
extern const char* const kAll[kCount];
}  // namespace logtext

// Fixed English texts, the same in every language.
constexpr char kIdCodeErrorFormat[] = "get id Code error. retCode:%d";  // caption ""
constexpr char kTooLongFormat[] = "string must not more than %d strings---";  // caption: program name
constexpr char kNameEmptyText[] = "name is null";
constexpr char kBirthdayEmptyText[] = "birthday is null";
constexpr char kIdCardEmptyText[] = "ID card is null";
constexpr char kNativePlaceEmptyText[] = "native place is null";
constexpr char kTelephoneEmptyText[] = "telephone is null";
constexpr char kIdCardAddrEmptyText[] = "ID Card addr is null";
constexpr char kLiveAddrEmptyText[] = "live addr is null";
constexpr char kEducationEmptyText[] = "education is null";
constexpr char kSendFaceInfoErrorText[] = "send face info error";
constexpr char kNoReplyText[] = "no recv msg";
constexpr char kNoUploadDirText[] = "upload file error! path is null,maybe call face info first";
constexpr char kRawEmptyText[] = "send msg is empty";
constexpr char kRawSendErrorText[] = "send msg error";
constexpr char kRawNoReplyText[] = "recv no data";

// The picture dialog's filter entries (the first is preselected).
extern const char kPictureFilterName[];
extern const char kAllFilesFilterName[];

}  // namespace dorvane

#endif  // DORVANE_CORE_TEXTS_H_
