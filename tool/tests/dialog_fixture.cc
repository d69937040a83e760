// SPDX-License-Identifier: Apache-2.0
#include "dialog_fixture.h"

#include <json/json.h>

#include "tool/core/texts.h"

namespace dorvane::testing {

// Produces configurations whose texts name themselves, such as "zh:pwd_empty", so a test can read
// from a shown text which language and key it came from. The functions for controls, messages,
// status and log build maps from the tool's key tables, the function here turns a map into JSON,
// and ConfigIni lays the results out in sections. The JSON stays on one line because a profile
// value ends with its line, and UTF-8 is kept unescaped. DialogTest then writes the configuration,
// starts the dialog on it and clears the recordings.
std::string ObjectText(const std::map<std::string, std::string>& members) {
  Json::Value root(Json::objectValue);
  for (const auto& [name, value] : members) root[name] = value;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root);
}

namespace {

// The named fields of the keys that have any.
const std::map<std::string, std::string> kFieldsOf = {
    {message::kChosenGone, "{serial}"},  {message::kLost, "{serial}"},
    {message::kBack, "{serial}"},        {message::kClockSet, "{time}"},
    {message::kFaceSent, "{serial}"},    {message::kUploadDone, "{file} {serial}"},
    {message::kUploadFailed, "{file} {cause}"}, {message::kAdbTooLong, "{seconds}"},
    {message::kLogFile, "{path}"},        {message::kAdbExit, "{code}"},
    {message::kClaimBusy, "{serial} {holder}"}, {message::kClaimFailed, "{serial} {cause}"},
};
// Kept apart from the table above, so the same key may carry different fields in a log text and in
// a status text.
const std::map<std::string, std::string> kLogFieldsOf = {
    {logtext::kListed, "{count}"},         {logtext::kLoginOk, "{serial}"},
    {logtext::kLoginFailed, "{serial} {cause}"}, {logtext::kLogout, "{serial}"},
    {logtext::kLost, "{serial}"},          {logtext::kBack, "{serial}"},
    {logtext::kDone, "{what}"},            {logtext::kFailed, "{what} {code}"},
    {logtext::kNoReply, "{what}"},         {logtext::kRefused, "{what}"},
    {logtext::kNotDone, "{what} {cause}"}, {logtext::kNotSent, "{what}"}, {logtext::kClock, "{time}"},
    {logtext::kNotClaimed, "{what} {cause}"},
    {logtext::kSetInfo, "{fields}"},       {logtext::kUpload, "{file}"},
    {logtext::kRaw, "{size}"},
};

// A key without an entry gets no fields. With prefix "zh", the clock message becomes "zh:clock_set
// {time}", and a test then sees the time in place of the braces.
std::string WithFields(const std::map<std::string, std::string>& table, const std::string& prefix,
                       const std::string& key) {
  const auto fields = table.find(key);
  return prefix + ":" + key + (fields == table.end() ? "" : " " + fields->second);
}

}  // namespace

// Shared by MessageTexts and the test of the delivered configuration. A message that takes a
// number must be listed here: otherwise its test text has no "%d" and the number would not be
// seen.
bool IsTemplateKey(const std::string& key) {
  for (const char* templ : {message::kSyncError, message::kMsdcError, message::kResolutionError,
                            message::kBatteryError, message::kGetInfoError, message::kSetInfoError}) {
    if (key == templ) return true;
  }
  return false;
}

std::map<std::string, std::string> ControlTexts(const std::string& prefix) {
  std::map<std::string, std::string> members;
  for (const ControlText& text : kControlTexts) members[text.member] = prefix + ":" + text.member;
  return members;
}

std::map<std::string, std::string> MessageTexts(const std::string& prefix) {
  std::map<std::string, std::string> members;
  for (const char* key : message::kAll) {
    // For the failed clock this gives "zh:sync_err %d", which is shown as "zh:sync_err 6" for code
    // 6.
    members[key] = prefix + ":" + key + (IsTemplateKey(key) ? " %d" : "");
  }
  for (const char* key : message::kOwn) members[key] = prefix + ":" + key;
  // These have named fields, where the two groups above have a number or nothing to fill in.
  for (const char* key : message::kClaim) members[key] = WithFields(kFieldsOf, prefix, key);
  return members;
}

std::map<std::string, std::string> StatusTexts(const std::string& prefix) {
  std::map<std::string, std::string> members;
  for (const char* key : message::kStatus) members[key] = WithFields(kFieldsOf, prefix, key);
  return members;
}

std::map<std::string, std::string> LogTexts(const std::string& prefix) {
  std::map<std::string, std::string> members;
  for (const char* key : logtext::kAll) members[key] = WithFields(kLogFieldsOf, prefix, key);
  return members;
}

// Inserts the values as they are, so each must be free of line breaks; a break would end the entry
// and start a new one.
std::string ConfigIni(const ConfigValues& values) {
  return "[language]\nlanguage=" + values.language + "\n\n[text]\nchinese=" + values.textChinese +
         "\nenglish=" + values.textEnglish + "\n\n[message_box]\nchinese=" + values.messageChinese +
         "\nenglish=" + values.messageEnglish + "\n\n[message_box_status]\nchinese=" + values.statusChinese +
         "\nenglish=" + values.statusEnglish + "\n\n[log_text]\nchinese=" + values.logChinese +
         "\nenglish=" + values.logEnglish + "\n";
}

// Members are initialised in the order of their declaration, whatever the order here, so the
// folder has to be declared before the host, and host and library before the dialog that is built
// from them.
DialogTest::DialogTest() : host_(dir_.path()), dlg_(host_, lib_.Api()) {
  // The link back can be set only now that the dialog exists. Host and library also share one
  // clock, so a test that moves the host's time moves the library's too.
  host_.dialog = &dlg_;
  lib_.clock = &host_.clockMs;
}

void DialogTest::Start(const ConfigValues& values) {
  // The file has to be there before OnInitDialog reads it. Forget comes last and drops what the
  // start itself recorded.
  WriteConfig(values);
  dlg_.OnInitDialog();
  Forget();
}

void DialogTest::StartWithoutConfig() {
  dlg_.OnInitDialog();
  Forget();
}

// The login is not checked here: it succeeds or fails as the library is scripted at that moment.
// The password stays in its box for later commands.
void DialogTest::LogIn(const std::string& password) {
  host_.Type(IDC_PASSWORD, password);
  host_.Click(IDC_LOGIN);
  Forget();
}

// Clears recordings only. Scripted answers, box texts and the dialog's state stay, so it can be
// called in the middle of a test.
void DialogTest::Forget() {
  host_.ClearLog();
  lib_.calls.clear();
  lib_.sent.clear();
}

}  // namespace dorvane::testing
