// SPDX-License-Identifier: Apache-2.0
// The main dialog as Windows (here wine) runs it: template 102 from this
// program's resources, the dialog procedure, the Win32 host and the core,
// with a fake library, Config.ini (the Windows copy, code page 936) beside
// this program. Needs a screen: run_on_display.sh gives it one.
//
// The boxes and dialogs the dialog opens are modal; a timer of the test
// thread, which their message loops run, finds each one, notes what it
// shows and answers it.
#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control_rules.h"
#include "core/recorder_claim.h"
#include "platform/env.h"
#include "tool/core/control_ids.h"
#include "tool/core/dialog_layout.h"
#include "tool/core/texts.h"
#include "fake_library.h"
#include "tool/win32/dorvane_window.h"

namespace dorvane::win32::testing {
namespace {

using dorvane::testing::FakeLibrary;
using ::testing::ElementsAre;

// Ids in the standard open-file dialog: the file types list and the file
// name box (an edit box or a combo box, depending on the dialog's version).
constexpr int kFileTypes = 0x470;
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;
// The text of a message box.
constexpr int kMessageBoxText = 0xFFFF;

// The buffer has one byte more than the reported length, for the terminator. The reported length
// may exceed what is then copied, so the string is cut to the copied count; an empty window or a
// failed call gives an empty string.
std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  const int copied = GetWindowTextA(window, &text[0], static_cast<int>(text.size()));
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Binary mode keeps carriage returns, so two reads compare byte for byte. A file that can't be
// opened reads as an empty string, which the tick test uses to see that adb wrote no log.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ProgramPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

// What a modal window showed when the test found it.
struct Modal {
  std::string caption;
  std::string text;                    // a message box's text
  std::vector<std::string> texts;      // every child's text
  std::vector<std::string> fileTypes;  // an open-file dialog's types list
  // Stays -1 for a window without a file types list.
  int selectedFileType = -1;
  HWND owner = nullptr;
  bool waitCursorShowing = false;  // the dialog's wait cursor meanwhile
};

// The fixture shared by the tests. SetUp prepares the files, the environment and the timer; Open
// or a modal run makes the dialog; Click and Type drive it. Whatever modal window that opens is
// recorded in modals_ and answered by the timer, so a test acts first and then looks at modals_.
class DialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A timer procedure gets no pointer of the caller's, so OnTimer finds the fixture through this
    // static. It is set before the timer starts.
    current_ = this;
    const std::string program = ProgramPath();
    configPath_ = program.substr(0, program.find_last_of('\\')) + "\\Config.ini";
    programName_ = program.substr(program.find_last_of('\\') + 1);
    // Message boxes are expected to carry this name as caption: for C:\t\gui_test.exe the name is
    // first gui_test.exe, then gui_test.
    programName_ = programName_.substr(0, programName_.rfind('.'));
    // FALSE lets the copy replace a Config.ini already there, so each test starts from the same
    // settings whatever an earlier one wrote.
    ASSERT_TRUE(CopyFileA(DORVANE_WINDOWS_CONFIG, configPath_.c_str(), FALSE));
    // The stand-in adb beside this program lists one recorder, ready, as a
    // docked recorder shows; the host's adb runs inherit this.
    SetEnvironmentVariableA("FAKE_ADB_DEVICES", "List of devices attached\r\nFAKE0001\tdevice\r\n\r\n");
    api_ = lib_.Api();
    // Without a window the timer's messages go to the thread's queue, and DispatchMessage calls
    // OnTimer. Any message loop on this thread therefore runs it, including the loop inside a
    // message box or a file dialog, where the test's own code is blocked.
    timer_ = SetTimer(nullptr, 0, 50, &DialogWindowTest::OnTimer);
  }

  // The timer stops before the dialog goes, and current_ is cleared last, because Pump may still
  // dispatch a tick that was already queued. The variables cleared here are those that single
  // tests set; FAKE_ADB_DEVICES is set afresh by each SetUp.
  void TearDown() override {
    SetEnvironmentVariableA("FAKE_ADB_LOG", nullptr);
    SetEnvironmentVariableA("FAKE_ADB_PUSH", nullptr);
    KillTimer(nullptr, timer_);
    // A test may have destroyed the dialog itself, or ended it as a modal one, so the handle is
    // checked first.
    if (dialog_ != nullptr && IsWindow(dialog_)) DestroyWindow(dialog_);
    Pump();
    DeleteFileA(configPath_.c_str());
    current_ = nullptr;
  }

  // The dialog, made modeless so that the test can look at it between
  // events.
  void Open() {
    // The dialog gets the address of the fixture's api_, so a test that replaces an entry of the
    // table does it before calling Open. dialog_ is still null while the dialog initialises; a box
    // found during that time is recorded with no main dialog to ask about its cursor.
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_DORVANE_DIALOG), nullptr,
                                 &DorvaneWindow::DialogProc, reinterpret_cast<LPARAM>(&api_));
    ASSERT_NE(dialog_, nullptr);
    SetForegroundWindow(dialog_);
    Pump();
  }

  void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      // IsDialogMessageA dispatches what it handles, such as Tab, Enter and Esc, so such a message
      // must not be dispatched a second time. Messages without a window, such as the test timer's,
      // fall through to DispatchMessageA.
      if (dialog_ != nullptr && IsWindow(dialog_) && IsDialogMessageA(dialog_, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  std::string Text(int id) const { return TextOf(Item(id)); }
  // Dereferences without a check: dialog_ must be a living main dialog. Found, which can run at
  // other times, tests the handle before it calls this.
  DorvaneWindow& Window() const { return *DorvaneWindow::FromHandle(dialog_); }

  // Clicks a button as the mouse would (nothing happens when it is disabled).
  void Click(int id) {
    // The send returns only when the button's handler has finished, and a handler that shows a box
    // waits in that box's loop until the timer answers it. After Click the modal windows of the
    // handler are thus already in modals_.
    SendMessageA(Item(id), BM_CLICK, 0, 0);
    Pump();
  }
  // Puts text in at the caret, as typing or pasting does.
  void Type(int id, const std::string& text) {
    // Replaces the selection, or inserts at the caret when nothing is selected. The edit box
    // notifies the dialog of the change as it does for typed text, which SetDlgItemTextA would do
    // without regard to the caret.
    SendMessageA(Item(id), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    Pump();
  }

  // A rectangle in dialog units in pixels, the way the dialog manager
  // places a template's control: its position and its size each converted.
  RECT DialogUnits(int x, int y, int width, int height) const {
    RECT converted{x, y, width, height};
    MapDialogRect(dialog_, &converted);
    // Size and position are rounded separately and then added. At 6 pixels for 4 units, x 1 and
    // width 1 become 2 and 2, so the right edge is 4; converting the edge 2 itself would give 3
    // and fail the comparison by a pixel.
    return RECT{converted.left, converted.top, converted.left + converted.right, converted.top + converted.bottom};
  }
  RECT ClientRectOf(int id) const {
    RECT rect{};
    GetWindowRect(Item(id), &rect);
    // The rectangle is mapped as its two corner points, from the screen (null) to the dialog's
    // client area.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  // --- Modal windows ---
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    // KillTimer leaves a tick that is already queued in place; one dispatched after TearDown finds
    // null here and does nothing.
    if (current_ != nullptr) current_->LookForModals();
  }

  void LookForModals() {
    // Looks at this thread's top-level windows only, so dialogs of other programs on the same
    // display are left alone. The lambda can't capture and still be a callback, hence the fixture
    // travels as the LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM self) -> BOOL {
          reinterpret_cast<DialogWindowTest*>(self)->Found(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
  }

  void Found(HWND window) {
    // #32770 is the window class of dialogs, message boxes and the file dialog alike. A window not
    // yet visible is skipped without entering handled_, so a later tick takes it up once it shows.
    if (window == dialog_ || handled_.count(window) || !IsWindowVisible(window) || ClassOf(window) != "#32770") {
      return;
    }
    // This comes before the general case, which would record the main dialog as a modal window and
    // press OK in it. It applies only when a test has set onDialog_.
    if (onDialog_ && DorvaneWindow::FromHandle(window) != nullptr) {
      // A main dialog run modally by the test.
      handled_.insert(window);
      // Set before the callback, so that the fixture's helpers and the owner checks refer to this
      // dialog from now on.
      dialog_ = window;
      onDialog_(window);
      return;
    }
    // Marked before it is answered: the answer is only posted, and another tick could otherwise
    // record and answer the same window again before it closes.
    handled_.insert(window);
    Modal modal;
    modal.caption = TextOf(window);
    modal.owner = GetWindow(window, GW_OWNER);
    if (const HWND text = GetDlgItem(window, kMessageBoxText)) modal.text = TextOf(text);
    // The enumeration also descends into children of children, so the list holds nested controls'
    // texts too.
    EnumChildWindows(
        window,
        [](HWND child, LPARAM texts) -> BOOL {
          reinterpret_cast<std::vector<std::string>*>(texts)->push_back(TextOf(child));
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&modal.texts));
    // Only a window with this list gets fileTypes entries, and a non-empty fileTypes is what marks
    // it as a file dialog further down.
    if (const HWND types = GetDlgItem(window, kFileTypes)) {
      const int count = static_cast<int>(SendMessageA(types, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        char item[512] = {};
        SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        modal.fileTypes.push_back(item);
      }
      modal.selectedFileType = static_cast<int>(SendMessageA(types, CB_GETCURSEL, 0, 0));
    }
    // Window() needs a main dialog behind dialog_. Without one, for instance while Open is still
    // creating it, the flag keeps its default of false.
    if (dialog_ != nullptr && DorvaneWindow::FromHandle(dialog_) != nullptr) {
      modal.waitCursorShowing = Window().Cursor().Showing();
    }
    modals_.push_back(modal);
    if (fileChoice_ && !modal.fileTypes.empty()) {
      // The combo box is tried first, the plain edit box when the dialog has none. The name must
      // be in place before OK is posted, since OK takes whatever stands there.
      const HWND name = GetDlgItem(window, kFileNameCombo) != nullptr ? GetDlgItem(window, kFileNameCombo)
                                                                      : GetDlgItem(window, kFileNameEdit);
      SetWindowTextA(name, fileChoice_->c_str());
    }
    // OK, or Cancel for a file dialog with nothing to choose.
    const int answer = (!modal.fileTypes.empty() && !fileChoice_) ? IDCANCEL : IDOK;
    // Posted, not sent, so that this timer callback returns before the window's own loop handles
    // the answer and closes it. The parameters are those of a real button click: id and BN_CLICKED
    // in one word pair, the button's handle in the other.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, answer)));
  }

  // One entry for each recorded window, in the order found. A window without a message box text
  // gives an empty string, so it still counts in a comparison.
  std::vector<std::string> ModalTexts() const {
    std::vector<std::string> texts;
    for (const Modal& modal : modals_) texts.push_back(modal.text);
    return texts;
  }

  static DialogWindowTest* current_;
  FakeLibrary lib_;
  LibraryApi api_;
  // Set by Open, or by Found when the dialog runs modally. It keeps its value after the window is
  // destroyed, hence the IsWindow checks.
  HWND dialog_ = nullptr;
  std::string configPath_;
  std::string programName_;
  UINT_PTR timer_ = 0;
  std::set<HWND> handled_;
  // Grows in the order the windows were found. Tests clear it when earlier boxes don't matter.
  std::vector<Modal> modals_;
  std::optional<std::string> fileChoice_;    // typed into a file dialog; none: cancel it
  std::function<void(HWND)> onDialog_;       // for a main dialog run modally
};

DialogWindowTest* DialogWindowTest::current_ = nullptr;

// --- Controls -------------------------------------------------------------------

TEST_F(DialogWindowTest, EveryControlOfTheLayoutIsThereAsItsKindMakesIt) {
  Open();
  RECT client{};
  GetClientRect(dialog_, &client);
  const RECT size = DialogUnits(0, 0, kDialogWidth, kDialogHeight);
  // Both rectangles start at 0,0, so their right and bottom are the width and the height.
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0));
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& control = kDialogLayout[i];
    SCOPED_TRACE("control " + std::to_string(control.id));
    const HWND item = Item(control.id);
    ASSERT_NE(item, nullptr);
    const ControlRule rule = RuleFor(control.kind);
    // Window class names are not case-sensitive, so a spelling such as Button or BUTTON is equally
    // good.
    EXPECT_EQ(_stricmp(ClassOf(item).c_str(), rule.className), 0) << ClassOf(item);
    // The result is a text that names what is wrong, so comparing it with an empty string puts the
    // problems into the failure message.
    EXPECT_EQ(StyleProblems(control.kind, static_cast<DWORD>(GetWindowLongA(item, GWL_STYLE)),
                            static_cast<DWORD>(GetWindowLongA(item, GWL_EXSTYLE)), true),
              "");
    // A panel control starts invisible even when it isn't marked hidden, because the panel starts
    // closed. IsWindowVisible also looks at the parent, so this needs the dialog itself to be on
    // screen.
    EXPECT_EQ(IsWindowVisible(item) != FALSE, !control.hidden && !control.inPanel);
    const RECT expected = DialogUnits(control.x, control.y, control.width, control.height);
    const RECT actual = ClientRectOf(control.id);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    // A drop-down list's height in the layout is that of its open list.
    if (control.kind != ControlKind::kDropDownList) {
      EXPECT_EQ(actual.bottom, expected.bottom);
    }
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(item, WM_GETFONT, 0, 0)), font) << "the dialog's font";
    // The window text of a drop-down list is its selected item, which is not something the layout
    // gives.
    if (control.kind != ControlKind::kDropDownList) {
      EXPECT_EQ(TextOf(item), control.text);
    }
  }
}

TEST_F(DialogWindowTest, ControlsTheProgramMakesLookLikeTheTemplatesOwn) {
  Open();
  const struct {
    int made;
    int fromTemplate;
  } pairs[] = {
      {IDC_FACE_NAME, IDC_DEVICE_ID},         {IDC_GET_ID_CODE, IDC_LOGIN},
      {IDC_ID_CODE_LABEL, IDC_PASSWORD_LABEL}, {IDC_FACE_GROUP, IDC_DEVICE_INFO_GROUP},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(std::to_string(pair.made) + " beside " + std::to_string(pair.fromTemplate));
    const auto look = [&](int id) {
      const DWORD style = static_cast<DWORD>(GetWindowLongA(Item(id), GWL_STYLE));
      // Visible and disabled are states that change with the panel and the login. Only the
      // remaining style bits have to match.
      return std::vector<DWORD>{style & ~(WS_VISIBLE | WS_DISABLED),
                                static_cast<DWORD>(GetWindowLongA(Item(id), GWL_EXSTYLE))};
    };
    EXPECT_EQ(look(pair.made), look(pair.fromTemplate));
  }
}

TEST_F(DialogWindowTest, TheFocusStartsInThePasswordBoxAndTabFollowsTheLayout) {
  Open();
  EXPECT_EQ(GetFocus(), Item(IDC_PASSWORD));

  // Opens the panel so that its controls take part in the Tab order too.
  Click(IDC_MORE);
  std::vector<int> expected;
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const HWND item = Item(kDialogLayout[i].id);
    // The same three conditions by which the dialog manager picks a Tab stop. They are read from
    // the live windows, since which controls are enabled depends on the login state.
    if ((GetWindowLongA(item, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(item) && IsWindowEnabled(item)) {
      expected.push_back(kDialogLayout[i].id);
    }
  }
  std::vector<int> order{IDC_PASSWORD};
  // GetNextDlgTabItem goes round in a circle, so the walk ends on coming back to the password box.
  // The size limit ends it if the circle never returns there. As the walk starts at the password
  // box, the comparison also requires that box to be the first Tab stop of the layout.
  for (HWND item = GetNextDlgTabItem(dialog_, Item(IDC_PASSWORD), FALSE);
       item != nullptr && item != Item(IDC_PASSWORD) && order.size() <= kDialogLayoutCount;
       item = GetNextDlgTabItem(dialog_, item, FALSE)) {
    order.push_back(GetDlgCtrlID(item));
  }
  EXPECT_EQ(order, expected);
}

TEST_F(DialogWindowTest, TheToggleShowsThePanelInAWiderDialogAndHidesItAgain) {
  lib_.connectResult = 1;  // a library that selects a recorder: the chooser is part of the panel
  Open();
  RECT before{};
  GetClientRect(dialog_, &before);
  // Login stands for the template's controls: its place is compared after widening and again after
  // narrowing.
  const RECT login = ClientRectOf(IDC_LOGIN);
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden again");
    Click(IDC_MORE);
    EXPECT_EQ(Window().PanelShown(), shown);
    for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
      const ControlLayout& control = kDialogLayout[i];
      if (control.inPanel) {
        EXPECT_EQ(IsWindowVisible(Item(control.id)) != FALSE, shown) << control.id;
      }
    }
    RECT client{};
    GetClientRect(dialog_, &client);
    EXPECT_EQ(client.right, DialogUnits(0, 0, shown ? kExpandedDialogWidth : kDialogWidth, 0).right);
    EXPECT_EQ(client.bottom, before.bottom) << "the height stays";
    const RECT now = ClientRectOf(IDC_LOGIN);
    EXPECT_TRUE(EqualRect(&now, &login)) << "the template's controls stay where they are";
  }
}

// --- Start, language, texts -------------------------------------------------------

TEST_F(DialogWindowTest, StartsInChineseWithOnlyLoginEnabledAndWritesNothing) {
  // Read before the dialog exists, so that a write during its start would show as a difference.
  const std::string config = ReadFileBytes(configPath_);
  Open();
  EXPECT_EQ(TextOf(dialog_), kDialogCaption);
  const HWND languages = Item(IDC_LANGUAGE);
  ASSERT_EQ(SendMessageA(languages, CB_GETCOUNT, 0, 0), kLanguageItemCount);
  for (int i = 0; i < kLanguageItemCount; ++i) {
    char item[64] = {};
    SendMessageA(languages, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, kLanguageItems[i]);
  }
  EXPECT_EQ(SendMessageA(languages, CB_GETCURSEL, 0, 0), 0) << "中文";
  for (int id : {IDC_LOGIN, IDC_LOGOUT, IDC_TIME_SYNC, IDC_STORAGE_MODE, IDC_GET_INFO, IDC_SET_INFO,
                 IDC_MODIFY_PASSWORD}) {
    EXPECT_EQ(IsWindowEnabled(Item(id)) != FALSE, id == IDC_LOGIN) << id;
  }
  EXPECT_EQ(lib_.CountOf("ZFY_Devices"), 1);
  EXPECT_TRUE(ReadFileBytes(configPath_) == config) << "selecting the language at start is no user's choice";
  EXPECT_TRUE(modals_.empty());
}

TEST_F(DialogWindowTest, PickingEnglishInTheListRelabelsAndRemembersIt) {
  Open();
  const HWND languages = Item(IDC_LANGUAGE);
  SetFocus(languages);
  // Sent to the list itself, so the list changes its selection and notifies the dialog, as with a
  // real key press. CB_SETCURSEL would change the selection without a notification.
  SendMessageA(languages, WM_KEYDOWN, VK_DOWN, 0);  // the next item, as the keyboard picks it
  Pump();
  EXPECT_EQ(SendMessageA(languages, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(TextOf(dialog_), "Dorvane Configuration Tool");
  EXPECT_EQ(Text(IDC_LOGIN), "Log in");
  EXPECT_EQ(Text(IDC_GET_BATTERY), "Read");
  char language[8] = {};
  GetPrivateProfileStringA("language", "language", "", language, sizeof language, configPath_.c_str());
  // English is item 1 of the list but is stored as 2. A missing entry would read as an empty
  // string and fail here.
  EXPECT_STREQ(language, "2");

  // The same language again: nothing to apply or write.
  const std::string config = ReadFileBytes(configPath_);
  // The notification is sent by hand because the selection doesn't move. The handler then sees the
  // language already in use.
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(languages));
  EXPECT_TRUE(ReadFileBytes(configPath_) == config);
}

TEST_F(DialogWindowTest, TooLongATextIsCutToWholeCharactersWithTheCaretAtItsEnd) {
  std::string zhang17;
  // Seventeen characters make 34 bytes against the limit of 32, so exactly 16 characters stay.
  for (int i = 0; i < 17; ++i) zhang17 += "张";  // two bytes each in code page 936
  const struct {
    int id;
    std::string typed;
    std::string kept;
    // Counted in bytes of code page 936, not in characters. In the last case the text is 5 + 2 = 7
    // bytes; cutting at 6 would split the character, so only the 5 digits stay.
    int limit;
  } cases[] = {
      {IDC_DEVICE_ID, "12345678", "1234567", 7},
      {IDC_USER_NAME, zhang17, zhang17.substr(0, 32), 32},
      {IDC_USER_NO, "12345" + std::string("张"), "12345", 6},  // no half of a character
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Each case expects exactly one box, so those of the case before are dropped.
    modals_.clear();
    SetDlgItemTextA(dialog_, c.id, "");
    Pump();
    Type(c.id, c.typed);
    EXPECT_EQ(Text(c.id), c.kept);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(Item(c.id), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The caret is counted in characters here, so the wide function gives the length: the 32 bytes
    // kept of the user name are 16 characters.
    const DWORD characters = static_cast<DWORD>(GetWindowTextLengthW(Item(c.id)));
    EXPECT_EQ(start, characters);
    EXPECT_EQ(end, characters);
    ASSERT_EQ(modals_.size(), 1u);
    EXPECT_EQ(modals_[0].text, "string must not more than " + std::to_string(c.limit) + " strings---");
    EXPECT_EQ(modals_[0].caption, programName_);
    EXPECT_EQ(modals_[0].owner, dialog_);
  }
}

// --- Messages and the wait cursor --------------------------------------------------

// Stands between the dialog and the fake's login, and notes the cursor.
struct CursorProbe {
  static HWND dialog;
  static bool showing;
  static bool waitCursorSet;
  static decltype(LibraryApi::Init_Device) init;
  static unsigned char InitDevice(const char* password, std::uint16_t* retCode) {
    showing = DorvaneWindow::FromHandle(dialog)->Cursor().Showing();
    // LoadCursorA returns the shared handle of the system cursor, so comparing handles is enough
    // to recognise it.
    waitCursorSet = GetCursor() == LoadCursorA(nullptr, IDC_WAIT);
    return init(password, retCode);
  }
};
HWND CursorProbe::dialog = nullptr;
bool CursorProbe::showing = false;
bool CursorProbe::waitCursorSet = false;
decltype(LibraryApi::Init_Device) CursorProbe::init = nullptr;

TEST_F(DialogWindowTest, MessagesAreBoxesOwnedByTheDialogShownWithoutTheWaitCursor) {
  // The fake's own entry is saved first; the other way round the probe would call itself without
  // end.
  CursorProbe::init = api_.Init_Device;
  api_.Init_Device = &CursorProbe::InitDevice;
  // Makes the fake refuse the login, so that the second click ends in a failure box.
  lib_.init = {false, 2};
  Open();
  CursorProbe::dialog = dialog_;

  // Without a password the handler stops at a box and the probe is not reached, so what it notes
  // below comes from the second click.
  Click(IDC_LOGIN);  // no password
  ASSERT_EQ(modals_.size(), 1u);
  EXPECT_EQ(modals_[0].text, "请先输入设备密码。");
  EXPECT_EQ(modals_[0].caption, "");
  EXPECT_EQ(modals_[0].owner, dialog_);

  SetDlgItemTextA(dialog_, IDC_PASSWORD, "123456");
  Click(IDC_LOGIN);
  EXPECT_TRUE(CursorProbe::showing) << "while the library works";
  EXPECT_TRUE(CursorProbe::waitCursorSet);
  ASSERT_EQ(modals_.size(), 2u);
  EXPECT_EQ(modals_[1].text, "登录失败：记录仪没有接受这个密码。请检查密码；如果密码正确，请重启记录仪后再试。");
  EXPECT_FALSE(modals_[1].waitCursorShowing) << "while the box waits for the user";
  EXPECT_FALSE(Window().Cursor().Showing()) << "after the handler";
}

TEST_F(DialogWindowTest, ARecorderClaimedByAnotherProgramIsNotWrittenAndTheBoxSaysWhoHasIt) {
  Open();
  SetDlgItemTextA(dialog_, IDC_PASSWORD, "123456");
  Click(IDC_LOGIN);
  // velkorctl's claim, as it takes it, in the prefix's temporary folder.
  velkor::ClaimRequest request;
  // The same serial that SetUp has adb list; a claim on another serial would not stand in this
  // recorder's way.
  request.serial = "FAKE0001";
  request.program = "velkorctl";
  velkor::Result<velkor::RecorderClaim> other = velkor::ClaimRecorder(velkor::platform::DefaultEnv(), request);
  ASSERT_TRUE(other.ok()) << other.status().ToString();
  // Drops the login's box, so that only the answer to the time sync is compared.
  modals_.clear();
  Click(IDC_TIME_SYNC);
  // The claim is taken from within this test, so the pid in the box is the test's own although the
  // program name given is velkorctl.
  const std::string pid = std::to_string(GetCurrentProcessId());
  EXPECT_THAT(ModalTexts(), ElementsAre("记录仪 FAKE0001 正在由另一个程序（velkorctl, pid " + pid + "）配置。请等它完成后再试。"));
  EXPECT_EQ(lib_.CountOf("SyncDevTime"), 0);

  // Lets go of the claim while the dialog stays open, to show that the next click tries again.
  other.value().reset();
  Click(IDC_TIME_SYNC);
  EXPECT_EQ(lib_.CountOf("SyncDevTime"), 1) << "free again";
}

TEST_F(DialogWindowTest, AButtonThatDisablesItselfHandsTheFocusOn) {
  Open();
  SetDlgItemTextA(dialog_, IDC_PASSWORD, "123456");
  // The focus has to be on the very button that gets disabled. A disabled window takes no keys, so
  // leaving the focus there would cut off the keyboard.
  SetFocus(Item(IDC_LOGIN));
  Click(IDC_LOGIN);  // logs in: login is disabled, the commands enabled
  ASSERT_EQ(modals_.size(), 1u);
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_LOGIN)));
  const HWND focus = GetFocus();
  ASSERT_NE(focus, nullptr);
  EXPECT_NE(focus, Item(IDC_LOGIN));
  EXPECT_TRUE(IsWindowEnabled(focus)) << "Tab and the keys keep working";
}

// --- The recorder chooser ----------------------------------------------------------

TEST_F(DialogWindowTest, TwoRecordersOpenThePanelWithBothListedAndNothingOverlaps) {
  lib_.connectResult = 1;
  lib_.listed = {"ZFY-A-0001", "ZFY-B-0002"};
  SetEnvironmentVariableA("FAKE_ADB_DEVICES",
                          "List of devices attached\r\nZFY-A-0001\tdevice\r\nZFY-B-0002\tunauthorized\r\n\r\n");
  Open();
  EXPECT_TRUE(Window().PanelShown()) << "opened by itself";
  const HWND combo = Item(IDC_RECORDER);
  ASSERT_TRUE(IsWindowVisible(combo));
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  char item[64] = {};
  SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  // An entry is the serial, two spaces and the state in brackets, the state coming from what adb
  // lists.
  EXPECT_STREQ(item, "ZFY-B-0002  (未授权)");
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "nothing chosen for the user";
  EXPECT_TRUE(IsWindowVisible(Item(IDC_REFRESH_RECORDERS)));

  // The column's controls lie inside the dialog and cover no other control
  // (the drop-down list as it shows closed).
  RECT client{};
  GetClientRect(dialog_, &client);
  for (int id : {IDC_CONNECTED_LABEL, IDC_CONNECTED, IDC_STATUS, IDC_RECORDER_LABEL, IDC_RECORDER,
                 IDC_REFRESH_RECORDERS, IDC_LOG}) {
    SCOPED_TRACE(id);
    const RECT mine = ClientRectOf(id);
    RECT inside{};
    IntersectRect(&inside, &mine, &client);
    // A rectangle cut by the dialog's client area equals itself only if it lies wholly inside.
    EXPECT_TRUE(EqualRect(&inside, &mine));
    for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
      const ControlLayout& other = kDialogLayout[i];
      // Group boxes are left out because they surround other controls by design, and invisible
      // controls because they can't cover anything.
      if (other.id == id || other.kind == ControlKind::kGroupBox || !IsWindowVisible(Item(other.id))) continue;
      const RECT theirs = ClientRectOf(other.id);
      RECT common{};
      EXPECT_FALSE(IntersectRect(&common, &mine, &theirs)) << other.id;
    }
  }

  // Choosing B selects it in the library; B is the one a login connects.
  lib_.calls.clear();
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL doesn't notify the parent, so the notification that a user's choice brings is
  // sent separately.
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_RECORDER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  // B was listed as unauthorized until now. It has to be ready before it is chosen and logged in
  // to.
  SetEnvironmentVariableA("FAKE_ADB_DEVICES",
                          "List of devices attached\r\nZFY-A-0001\tdevice\r\nZFY-B-0002\tdevice\r\n\r\n");
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_RECORDER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  SetDlgItemTextA(dialog_, IDC_PASSWORD, "123456");
  Click(IDC_LOGIN);
  // The login's box is the only one, so choosing A and then B showed none.
  ASSERT_EQ(ModalTexts(), std::vector<std::string>{"登录成功。"});
  EXPECT_EQ(Text(IDC_CONNECTED), "ZFY-B-0002");
  EXPECT_EQ(TextOf(dialog_), std::string(kDialogCaption) + " - ZFY-B-0002");
  EXPECT_EQ(lib_.Functions().back(), "Init_Device");
}

TEST_F(DialogWindowTest, TheLongestRecorderEntryFitsTheChooserInEitherLanguage) {
  // An emulator's serial is as long as adb's serials come on a desk; the
  // longest state name of either language.
  lib_.connectResult = 1;
  lib_.listed = {"emulator-5554", "emulator-5556"};
  SetEnvironmentVariableA("FAKE_ADB_DEVICES",
                          "List of devices attached\r\nemulator-5554\tdevice\r\nemulator-5556\tunauthorized\r\n\r\n");
  Open();
  const HWND combo = Item(IDC_RECORDER);
  ASSERT_TRUE(IsWindowVisible(combo));
  // The closed chooser shows its selection in rcItem, left of its button;
  // the opened list is at least as wide.
  COMBOBOXINFO info{};
  // GetComboBoxInfo refuses a structure whose size isn't filled in.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  RECT client{};
  GetClientRect(combo, &client);
  const LONG room = info.rcItem.right - info.rcItem.left;
  ASSERT_GT(room, 0);
  ASSERT_LE(room, client.right - client.left);

  // English comes first because the dialog starts in Chinese: this way both steps are real changes
  // of language and both rewrite the entries.
  const struct {
    int languageIndex;
    const char* longest;
  } languages[] = {{1, "emulator-5556  (not authorized)"}, {0, "emulator-5556  (未授权)"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.longest);
    SendMessageA(Item(IDC_LANGUAGE), CB_SETCURSEL, language.languageIndex, 0);
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Item(IDC_LANGUAGE)));
    Pump();
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    const HDC dc = GetDC(combo);
    // A fresh device context has the system's default font, so the chooser's own font is selected
    // before measuring; otherwise the widths would not be those on screen.
    const HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0)));
    std::string widest;
    LONG widestWidth = 0;
    for (int i = 0; i < 2; ++i) {
      char item[128] = {};
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      SIZE size{};
      GetTextExtentPoint32A(dc, item, static_cast<int>(std::strlen(item)), &size);
      if (size.cx > widestWidth) {
        widestWidth = size.cx;
        widest = item;
      }
    }
    // The font belongs to the dialog, so the former object goes back in before the context is
    // released.
    SelectObject(dc, before);
    ReleaseDC(combo, dc);
    // Guards the measurement: if the states' names change and another entry becomes the widest,
    // this fails instead of the fit being checked on the wrong text.
    EXPECT_EQ(widest, language.longest);
    EXPECT_LE(widestWidth, room) << "pixels for " << widest << " in a chooser of " << client.right - client.left;
  }
}

TEST_F(DialogWindowTest, AToolTipIsAToolOfTheControlItselfUntilItsTextIsEmpty) {
  Open();
  Win32DialogHost& host = Window().Host();
  host.SetItemToolTip(IDC_REFRESH_RECORDERS, "重新列出记录仪");
  const HWND tip = host.ToolTipWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(_stricmp(ClassOf(tip).c_str(), TOOLTIPS_CLASSA), 0) << ClassOf(tip);
  EXPECT_EQ(GetWindow(tip, GW_OWNER), dialog_);
  EXPECT_NE(GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP, 0);

  // Asks the tooltip control itself, not the host, for a tool's text. No value means that the
  // control has no such tool, which differs from a tool with an empty text.
  const auto textOf = [&](int id) -> std::optional<std::string> {
    char text[1024] = {};
    TTTOOLINFOA tool{};
    // The size without the structure's last field, which the older common controls accept too;
    // they refuse a larger size.
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = dialog_;
    // The tool is known by the dialog's handle together with the control's window handle, not its
    // id. TTF_IDISHWND, checked below, says so, and TTF_SUBCLASS lets the tooltip watch the
    // control's mouse messages itself.
    tool.uId = reinterpret_cast<UINT_PTR>(Item(id));
    tool.lpszText = text;
    if (!SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool))) return std::nullopt;
    EXPECT_EQ(tool.uFlags & (TTF_SUBCLASS | TTF_IDISHWND), static_cast<UINT>(TTF_SUBCLASS | TTF_IDISHWND));
    // Cleared so that the returned text can only come from the request that follows.
    text[0] = '\0';
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    return std::string(text);
  };
  // The core may have tools of its own in it.
  const LRESULT others = SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0) - 1;
  EXPECT_EQ(textOf(IDC_REFRESH_RECORDERS), std::optional<std::string>("重新列出记录仪"));

  host.SetItemToolTip(IDC_REFRESH_RECORDERS, "List the recorders again");  // replaces the text
  host.SetItemToolTip(IDC_RECORDER, "emulator-5556  (未授权)");
  host.SetItemToolTip(0x7FFF, "no such control");
  EXPECT_EQ(host.ToolTipWindow(), tip) << "one tooltip control for all";
  // The replaced text adds no tool and neither does the unknown control, so only the refresh
  // button and the chooser count.
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), others + 2);
  EXPECT_EQ(textOf(IDC_REFRESH_RECORDERS), std::optional<std::string>("List the recorders again"));
  EXPECT_EQ(textOf(IDC_RECORDER), std::optional<std::string>("emulator-5556  (未授权)"));

  host.SetItemToolTip(IDC_REFRESH_RECORDERS, "");
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), others + 1);
  EXPECT_EQ(textOf(IDC_REFRESH_RECORDERS), std::nullopt);
  host.SetItemToolTip(IDC_REFRESH_RECORDERS, "");  // none to remove
  host.SetItemToolTip(IDC_REFRESH_RECORDERS, "again");
  EXPECT_EQ(textOf(IDC_REFRESH_RECORDERS), std::optional<std::string>("again"));

  // Windows destroys owned windows with their owner. TearDown notices that the dialog is gone and
  // doesn't destroy it again.
  DestroyWindow(dialog_);
  EXPECT_FALSE(IsWindow(tip)) << "gone with the dialog";
}

TEST_F(DialogWindowTest, TheHostsTimerTicksItsWindowUntilStopped) {
  // The host of a window of its own: the dialog's core sets its own timer.
  const HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  Win32DialogHost host(GetModuleHandleA(nullptr), window, nullptr);
  // Whether a tick of the host's timer fell due within this time (at least
  // one look at the queue).
  const auto ticks = [&](DWORD withinMs) {
    // With a time of 0 the loop still runs once, which the calls after a change of period use to
    // clear out an old tick.
    const ULONGLONG end = GetTickCount64() + withinMs;
    bool ticked = false;
    do {
      MSG message;
      // Takes only this window's timer messages. The fixture's timer has no window, so its ticks
      // stay in the queue. What is taken is not dispatched, only looked at.
      while (PeekMessageA(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ticked = ticked || message.wParam == Win32DialogHost::kCoreTimerId;
      }
      Sleep(10);
    } while (GetTickCount64() < end);
    return ticked;
  };
  EXPECT_FALSE(ticks(300)) << "no timer before SetTimer";
  host.SetTimer(50);
  EXPECT_TRUE(ticks(1000));
  host.SetTimer(60000);  // replaces the period
  // Changing the period doesn't remove a tick already in the queue; left there, it would count as
  // one of the new period.
  ticks(0);              // a tick that fell due before
  EXPECT_FALSE(ticks(500));
  host.SetTimer(50);
  EXPECT_TRUE(ticks(1000));
  host.SetTimer(0);
  // Stopping the timer leaves a queued tick too, so it is taken out before the check for silence.
  ticks(0);
  EXPECT_FALSE(ticks(500));
  host.SetTimer(0);  // stopping a stopped timer
  EXPECT_FALSE(ticks(200));
  DestroyWindow(window);
}

TEST_F(DialogWindowTest, TheDialogHandsItsTimersTicksToTheCore) {
  Open();
  // The core's tick lists the recorders with adb beside the program; another
  // timer's tick is not the core's and runs nothing.
  char base[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, base), 0u);
  // GetTempPathA's result ends in a backslash, so the name is simply appended.
  const std::string adbLog = std::string(base) + "dorvane-gui-tick.log";
  // A log left over from an earlier run would spoil the check that the foreign tick ran nothing.
  DeleteFileA(adbLog.c_str());
  SetEnvironmentVariableA("FAKE_ADB_LOG", adbLog.c_str());
  // Called directly, so the dialog procedure's answer can be seen: FALSE means not handled.
  EXPECT_EQ(DorvaneWindow::DialogProc(dialog_, WM_TIMER, Win32DialogHost::kCoreTimerId + 1, 0), FALSE);
  EXPECT_EQ(ReadFileBytes(adbLog), "");
  // The procedure returns after the listing is done, so the log can be read at once without
  // pumping messages.
  EXPECT_EQ(DorvaneWindow::DialogProc(dialog_, WM_TIMER, Win32DialogHost::kCoreTimerId, 0), TRUE);
  EXPECT_THAT(ReadFileBytes(adbLog), ::testing::HasSubstr("\tdevices -l\t"));
  SetEnvironmentVariableA("FAKE_ADB_LOG", nullptr);
  DeleteFileA(adbLog.c_str());
  Pump();
}

TEST_F(DialogWindowTest, ALoginWithoutAdbBesideTheProgramSaysSo) {
  const std::string program = ProgramPath();
  const std::string folder = program.substr(0, program.find_last_of('\\'));
  // Moves the folder away before the dialog opens, so adb is missing from the start.
  ASSERT_TRUE(MoveFileA((folder + "\\adb").c_str(), (folder + "\\adb.away").c_str()));
  Open();
  SetDlgItemTextA(dialog_, IDC_PASSWORD, "123456");
  Click(IDC_LOGIN);
  // Put back before the assertions: a failing ASSERT leaves the test at once, and the tests after
  // this one need the folder.
  MoveFileA((folder + "\\adb.away").c_str(), (folder + "\\adb").c_str());
  ASSERT_EQ(modals_.size(), 1u);
  EXPECT_EQ(modals_[0].text, "找不到adb程序（应在本工具旁的adb文件夹中），请重新安装本工具。");
  // The login stops before the library is asked.
  EXPECT_EQ(lib_.CountOf("Init_Device"), 0);
}

// --- System menu, about box, minimising --------------------------------------------

TEST_F(DialogWindowTest, TheSystemMenuEndsWithTheAboutItemThatOpensTheAboutBox) {
  Open();
  // FALSE gives the dialog's own copy of the system menu, the one that carries the added items.
  const HMENU menu = GetSystemMenu(dialog_, FALSE);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  EXPECT_NE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
  char text[128] = {};
  GetMenuStringA(menu, count - 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, kAboutMenuText);

  // Returns only after the timer has answered the box, so it is already recorded on the next line.
  SendMessageA(dialog_, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  ASSERT_EQ(modals_.size(), 1u);
  EXPECT_EQ(modals_[0].caption, kAboutCaption);
  EXPECT_EQ(modals_[0].owner, dialog_);
  // The about box is a dialog with controls of its own, so its text is looked for among the
  // children's texts.
  EXPECT_THAT(modals_[0].texts, ::testing::Contains(std::string(kAboutText)));
}

TEST_F(DialogWindowTest, OtherSystemCommandsKeepTheirOrdinaryMeaning) {
  Open();
  // The about item arrives by the same message, so this shows that commands other than it still
  // reach the default handling.
  SendMessageA(dialog_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Pump();
  EXPECT_TRUE(IsIconic(dialog_));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog_, WM_QUERYDRAGICON, 0, 0)), Window().BigIcon());
  EXPECT_NE(Window().BigIcon(), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog_, WM_GETICON, ICON_BIG, 0)), Window().BigIcon());
  EXPECT_NE(SendMessageA(dialog_, WM_GETICON, ICON_SMALL, 0), 0);
  SendMessageA(dialog_, WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump();
  EXPECT_FALSE(IsIconic(dialog_));
  EXPECT_TRUE(modals_.empty());
}

// --- The picture dialog ------------------------------------------------------------

TEST_F(DialogWindowTest, ThePictureDialogOffersTheTwoFiltersAndHandsOverThePath) {
  Open();
  Click(IDC_MORE);
  // fileChoice_ is not set yet, so the timer cancels the dialog. Only one window is recorded:
  // cancelling brings no message.
  Click(IDC_UPLOAD_PHOTO);  // cancelled
  ASSERT_EQ(modals_.size(), 1u);
  EXPECT_EQ(modals_[0].owner, dialog_);
  EXPECT_THAT(modals_[0].fileTypes, ElementsAre(kPictureFilterName, kAllFilesFilterName));
  EXPECT_EQ(modals_[0].selectedFileType, 0);

  // A file chosen before the recorder has named a folder.
  const std::string picture = ProgramPath();
  fileChoice_ = picture;
  Click(IDC_UPLOAD_PHOTO);
  // The cancelled dialog, the second dialog and the box that follows it.
  ASSERT_EQ(modals_.size(), 3u);
  EXPECT_EQ(modals_[2].text, kNoUploadDirText);
  EXPECT_EQ(modals_[2].caption, programName_);

  // The face information names the folder; the same file goes there.
  for (int id : {IDC_FACE_NAME, IDC_FACE_BIRTHDAY, IDC_FACE_ID_CARD, IDC_FACE_NATIVE_PLACE, IDC_FACE_TELEPHONE,
                 IDC_FACE_ID_CARD_ADDR, IDC_FACE_LIVE_ADDR, IDC_FACE_EDUCATION}) {
    // Fills the fields with any text, so that none is empty when the face information is sent.
    SetDlgItemTextA(dialog_, id, "x");
  }
  // The folder in this reply is the one the push must go to: /sdcard/face plus the file's own
  // name.
  lib_.replies = {std::string("{\"data\":{\"absolute\":\"/sdcard/face\"}}")};
  Click(IDC_SEND_FACE_INFO);
  // adb beside the program copies it, each argument as it is; the user
  // hears how it went.
  char base[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, base), 0u);
  const std::string adbLog = std::string(base) + "dorvane-gui-adb.log";
  DeleteFileA(adbLog.c_str());
  SetEnvironmentVariableA("FAKE_ADB_LOG", adbLog.c_str());
  // Sending the face information may have shown boxes of its own, so the uploads are counted from
  // here.
  const std::size_t before = modals_.size();
  Click(IDC_UPLOAD_PHOTO);
  const std::string name = picture.substr(picture.find_last_of('\\') + 1);
  EXPECT_THAT(ReadFileBytes(adbLog), ::testing::HasSubstr("\tpush " + picture + " /sdcard/face/" + name + "\t"));
  ASSERT_EQ(modals_.size(), before + 2) << "the picture dialog and the outcome";
  EXPECT_THAT(modals_.back().text, ::testing::HasSubstr(name));
  // On success the user is told about the file, not about the tool that copied it.
  EXPECT_EQ(modals_.back().text.find("adb"), std::string::npos) << modals_.back().text;

  // An adb that fails says why on its standard error: the user reads that.
  SetEnvironmentVariableA("FAKE_ADB_PUSH", "copy");  // to /sdcard/face/ of this computer: no such folder
  Click(IDC_UPLOAD_PHOTO);
  // Two more windows than after the first upload: again the picture dialog and the outcome.
  ASSERT_EQ(modals_.size(), before + 4);
  EXPECT_THAT(modals_.back().text, ::testing::HasSubstr(name));
  EXPECT_THAT(modals_.back().text, ::testing::HasSubstr("adb: error: ")) << "adb's own words, from its standard error";
  DeleteFileA(adbLog.c_str());
}

// --- The end ---------------------------------------------------------------------

TEST_F(DialogWindowTest, EachWayOfEndingTheModalDialogReleasesTheDeviceOnce) {
  const struct {
    const char* how;
    void (*end)(HWND dialog);
  } ways[] = {
      {"Enter in the password box",
       [](HWND dialog) {
         SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
         // Posted so that the key passes through the modal loop, where the dialog manager turns
         // Enter and Esc into button commands. Sent straight to the box, it would miss that step.
         PostMessageA(GetDlgItem(dialog, IDC_PASSWORD), WM_KEYDOWN, VK_RETURN, 0);
       }},
      {"Esc",
       [](HWND dialog) {
         SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
         PostMessageA(GetDlgItem(dialog, IDC_PASSWORD), WM_KEYDOWN, VK_ESCAPE, 0);
       }},
      {"the close box", [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    // One fake serves the three rounds, so its calls are cleared to count the release of this
    // round alone.
    lib_.calls.clear();
    auto* end = way.end;
    onDialog_ = [end](HWND dialog) { end(dialog); };
    RunMainDialog(GetModuleHandleA(nullptr), api_);
    EXPECT_EQ(lib_.CountOf("Release_Device"), 1);
    // dialog_ was set by Found during the run, so this looks at the dialog that has just ended.
    EXPECT_FALSE(IsWindow(dialog_));
    EXPECT_TRUE(modals_.empty());
  }
}

}  // namespace
}  // namespace dorvane::win32::testing
