#include "dialog_fixture.h"

#include <json/json.h>

#include "core/texts.h"

namespace dorvane::testing {

std::string ObjectText(const std::map<std::string, std::string>& members) {
  Json::Value root(Json::objectValue);
  for (const auto& [name, value] : members) root[name] = value;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root);
}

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
    members[key] = prefix + ":" + key + (IsTemplateKey(key) ? " %d" : "");
  }
  for (const char* key : message::kOwn) members[key] = prefix + ":" + key;
  return members;
}

std::string ConfigIni(const ConfigValues& values) {
  return "[language]\nlanguage=" + values.language + "\n\n[text]\nchinese=" + values.textChinese +
         "\nenglish=" + values.textEnglish + "\n\n[message_box]\nchinese=" + values.messageChinese +
         "\nenglish=" + values.messageEnglish + "\n";
}

DialogTest::DialogTest() : host_(dir_.path()), dlg_(host_, lib_.Api()) {
  host_.dialog = &dlg_;
  lib_.clock = &host_.clockMs;
}

void DialogTest::Start(const ConfigValues& values) {
  WriteConfig(values);
  dlg_.OnInitDialog();
  Forget();
}

void DialogTest::StartWithoutConfig() {
  dlg_.OnInitDialog();
  Forget();
}

void DialogTest::LogIn(const std::string& password) {
  host_.Type(IDC_PASSWORD, password);
  host_.Click(IDC_LOGIN);
  Forget();
}

void DialogTest::Forget() {
  host_.ClearLog();
  lib_.calls.clear();
  lib_.sent.clear();
  lib_.commandLines.clear();
}

}  // namespace dorvane::testing
