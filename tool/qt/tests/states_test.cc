// SPDX-License-Identifier: Apache-2.0
// The command buttons' enabling after the user's login, logout and U-disk
// commands, through the real widgets and the fake library.
#include <functional>
#include <set>

#include "tool/core/dialog_layout.h"
#include "host_fixture.h"

namespace dorvane::qt::testing {
namespace {

// Drives the dialog through one command sequence per table row and compares which command buttons
// are left enabled and which boxes appeared. Commands() reads the buttons in the order of
// kCommands, and the three expected vectors are written in that same order, so a button added or
// moved here must be added or moved in each of them. A second test follows a typed password into
// the library.
constexpr int kCommands[] = {IDC_LOGIN,   IDC_LOGOUT,  IDC_TIME_SYNC,      IDC_STORAGE_MODE,
                             IDC_GET_INFO, IDC_SET_INFO, IDC_MODIFY_PASSWORD};
// Enabled or not, in the order of kCommands.
using Enabling = std::vector<bool>;
const Enabling kLoggedOut = {true, false, false, false, false, false, false};
const Enabling kLoggedIn = {false, true, true, true, true, true, true};
// Just the second entry, IDC_LOGOUT, is true: a successful switch takes the other commands away
// until the user logs out.
const Enabling kStorageMode = {false, true, false, false, false, false, false};

class StatesTest : public HostTest {
 protected:
  Enabling Commands() const {
    Enabling enabling;
    for (int id : kCommands) enabling.push_back(Enabled(id));
    return enabling;
  }
};

struct StateCase {
  const char* name;
  std::function<void()> act;
  Enabling expected;
  QStringList boxes;
};

TEST_F(StatesTest, EachCommandLeavesItsState) {
  const StateCase cases[] = {
      {"start", [] {}, kLoggedOut, {}},
      {"login succeeds", [this] { LogIn(); }, kLoggedIn, {QStringLiteral("zh:login_successed")}},
      {"login fails",  // refused while the recorder is listed: the password
       [this] {
         lib_.init = {false, 2};
         LogIn();
       },
       kLoggedOut, {QStringLiteral("zh:wrong_pwd")}},
      {"U-disk mode",
       [this] {
         LogIn();
         Click(IDC_STORAGE_MODE);
       },
       kStorageMode, {QStringLiteral("zh:login_successed"), QStringLiteral("zh:msdc_suc")}},
      {"U-disk mode fails",
       [this] {
         lib_.msdc = {false, 8};
         LogIn();
         Click(IDC_STORAGE_MODE);
       },
       kLoggedIn, {QStringLiteral("zh:login_successed"), QStringLiteral("zh:msdc_err 8")}},
      {"logout from U-disk mode",
       [this] {
         LogIn();
         Click(IDC_STORAGE_MODE);
         Click(IDC_LOGOUT);
       },
       kLoggedOut, {QStringLiteral("zh:login_successed"), QStringLiteral("zh:msdc_suc")}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake's outcomes outlast a row: without this reset the refusal set by "login fails" would
    // also stop the login that the U-disk rows begin with.
    lib_.init = {true, 1};
    lib_.msdc = {true, 7};
    Start();
    Forget();
    c.act();
    EXPECT_EQ(Commands(), c.expected);
    EXPECT_EQ(BoxTexts(), c.boxes);
    // Every other control stays enabled in every state.
    const std::set<int> commands(std::begin(kCommands), std::end(kCommands));
    for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
      if (commands.count(kDialogLayout[i].id) == 0) {
        EXPECT_TRUE(Enabled(kDialogLayout[i].id)) << kDialogLayout[i].id;
      }
    }
    Destroy();
  }
}

TEST_F(StatesTest, TheTypedPasswordReachesTheLibrary) {
  Start();
  Forget();
  LogIn(QStringLiteral("246810"));
  // Start has called the library too, so Init_Device stands alone here because Forget cleared the
  // record first. The assertion also guards the index in the next line.
  ASSERT_EQ(lib_.Functions(), std::vector<std::string>{"Init_Device"});
  EXPECT_EQ(lib_.calls[0].password, "246810");
}

}  // namespace
}  // namespace dorvane::qt::testing
