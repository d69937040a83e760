// SPDX-License-Identifier: Apache-2.0
// The dialog core with a fake host and a fake library, in a temporary
// program folder, and the Config.ini texts the tests use.
#ifndef DORVANE_TESTS_DIALOG_FIXTURE_H_
#define DORVANE_TESTS_DIALOG_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tool/core/control_ids.h"
#include "tool/core/dorvane_dlg.h"
#include "fake_host.h"
#include "fake_library.h"
#include "test_env.h"

namespace dorvane::testing {

using velkor::testing::ReadFile;
using velkor::testing::TempDir;
using velkor::testing::WriteFile;

// A JSON object with string members, written on one line with its bytes as
// they are (no \u escapes).
std::string ObjectText(const std::map<std::string, std::string>& members);

// Message keys that are templates.
bool IsTemplateKey(const std::string& key);
// "PREFIX:member" for each of the 22 control texts.
std::map<std::string, std::string> ControlTexts(const std::string& prefix);
// "PREFIX:key", for the templates "PREFIX:key %d", and for the keys with
// named fields "PREFIX:key {field}...".
std::map<std::string, std::string> MessageTexts(const std::string& prefix);

// "PREFIX:key" and the key's {fields}, for each key of the "message_box_status"
// and the "log_text" objects.
std::map<std::string, std::string> StatusTexts(const std::string& prefix);
std::map<std::string, std::string> LogTexts(const std::string& prefix);

struct ConfigValues {
  std::string language = "1";
  std::string textChinese = ObjectText(ControlTexts("zh"));
  std::string textEnglish = ObjectText(ControlTexts("en"));
  std::string messageChinese = ObjectText(MessageTexts("zh"));
  std::string messageEnglish = ObjectText(MessageTexts("en"));
  std::string statusChinese = ObjectText(StatusTexts("zh"));
  std::string statusEnglish = ObjectText(StatusTexts("en"));
  std::string logChinese = ObjectText(LogTexts("zh"));
  std::string logEnglish = ObjectText(LogTexts("en"));
};
std::string ConfigIni(const ConfigValues& values);

class DialogTest : public ::testing::Test {
 protected:
  DialogTest();

  std::string ConfigPath() const { return dir_.File("Config.ini"); }
  void WriteConfig(const ConfigValues& values) { WriteFile(ConfigPath(), ConfigIni(values)); }
  // Writes the config (unless told not to), runs OnInitDialog and forgets
  // what the start did.
  void Start(const ConfigValues& values = ConfigValues());
  void StartWithoutConfig();
  // Puts the password in and logs in successfully.
  void LogIn(const std::string& password = "123456");
  // Forgets the calls and boxes so far.
  void Forget();

  TempDir dir_;
  FakeLibrary lib_;
  FakeHost host_;
  CDorvaneDlg dlg_;
};

}  // namespace dorvane::testing

#endif  // DORVANE_TESTS_DIALOG_FIXTURE_H_
