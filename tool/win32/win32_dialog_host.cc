// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/win32_dialog_host.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "core/recorder_claim.h"
#include "platform/env.h"
#include "platform/win32/child_environment_win32.h"
#include "tool/board/board_texts.h"
#include "tool/core/activity_log.h"
#include "tool/core/argument_quote.h"
#include "tool/core/control_ids.h"
#include "tool/core/dialog_layout.h"
#include "tool/win32/board_window.h"
#include "tool/win32/real_board_parts.h"

namespace dorvane::win32 {
namespace {

// The largest profile value read whole; longer ones are cut here (the core
// keeps far less of them anyway).
constexpr DWORD kLargestProfileValue = 1 << 20;
// Room for the chosen file's path: far more than MAX_PATH, which long
// folder names reach.
constexpr DWORD kFileNameRoom = 32768;

std::string UpToZero(const std::string& text) { return text.substr(0, text.find('\0')); }

// A claim of velkor's core as the dialog's hold: dropped with it.
class ClaimHold final : public RecorderHold {
 public:
  explicit ClaimHold(velkor::RecorderClaim claim) : claim_(std::move(claim)) {}

 private:
  velkor::RecorderClaim claim_;
};

// How long RunProgram waits for a program it ended at the limit to be gone.
constexpr DWORD kTerminationWaitMs = 5000;
// How long RunProgram waits for the program's end between two looks at its
// pipes when neither had anything to read.
constexpr DWORD kPollMs = 10;
// The widest a tooltip's line grows, in dialog units, before it wraps; it
// also makes a line break in a tooltip's text start a new line.
constexpr LONG kToolTipWidthUnits = 240;

// Owns one kernel handle (a pipe's end, a process, a thread, a file) and
// closes it when it goes.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Close(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }

  HANDLE Get() const { return handle_; }
  // Neither nullptr nor INVALID_HANDLE_VALUE (what CreateFile fails with).
  bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (Valid()) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A pipe for one output of a program: the program's end (write) is
// inheritable, ours (read) is not.
struct OutputPipe {
  UniqueHandle read;
  UniqueHandle write;
};

bool CreateOutputPipe(OutputPipe& pipe) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  pipe.read = UniqueHandle(readEnd);
  pipe.write = UniqueHandle(writeEnd);
  return SetHandleInformation(pipe.read.Get(), HANDLE_FLAG_INHERIT, 0) != FALSE;
}

// Appends what waits in a pipe to text, without waiting for more. Returns
// whether it read anything; open turns false when the pipe has ended (every
// writer gone) or fails.
bool ReadWaiting(HANDLE pipe, bool& open, std::string& text) {
  bool readSome = false;
  while (open) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      open = false;
      break;
    }
    if (available == 0) break;
    char buffer[4096];
    DWORD got = 0;
    const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(sizeof buffer));
    if (!ReadFile(pipe, buffer, wanted, &got, nullptr) || got == 0) {
      open = false;
      break;
    }
    text.append(buffer, got);
    readSome = true;
  }
  return readSome;
}

}  // namespace

long long UnixSecondsFromFileTime(const FILETIME& time) {
  // FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
  constexpr long long kIntervalsPerSecond = 10000000;
  constexpr long long kSecondsFrom1601To1970 = 11644473600;
  const unsigned long long intervals =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // Whole seconds since 1601 fit a long long; then the shift to 1970, so a
  // time before 1970 rounds down too.
  return static_cast<long long>(intervals / kIntervalsPerSecond) - kSecondsFrom1601To1970;
}

CodePage CodePageFor(unsigned codePage, unsigned maxCharSize) {
  if (codePage == CP_UTF8) return CodePage::kUtf8;
  if (maxCharSize == 2) return CodePage::kGbk;
  return CodePage::kSingleByte;
}

CodePage AnsiCodePage() {
  const UINT acp = GetACP();
  CPINFO info{};
  if (!GetCPInfo(acp, &info)) info.MaxCharSize = 1;
  return CodePageFor(acp, info.MaxCharSize);
}

std::string OpenFileFilterString(const std::vector<FileFilter>& filters) {
  std::string list;
  for (const FileFilter& filter : filters) {
    std::string patterns;
    for (const std::string& pattern : filter.patterns) {
      const std::string text = UpToZero(pattern);
      if (text.empty()) continue;
      if (!patterns.empty()) patterns += ';';
      patterns += text;
    }
    if (patterns.empty()) patterns = "*.*";
    std::string description = UpToZero(filter.description);
    if (description.empty()) description = patterns;
    list += description;
    list += '\0';
    list += patterns;
    list += '\0';
  }
  list += '\0';
  return list;
}

std::optional<std::string> AskForFile(HWND owner, FileDialogKind kind, const std::vector<FileFilter>& filters,
                                      const char* defaultExtension) {
  const std::string filterList = OpenFileFilterString(filters);
  std::vector<char> file(kFileNameRoom, '\0');
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filterList.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kFileNameRoom;
  dialog.lpstrDefExt = defaultExtension;
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (kind == FileDialogKind::kSave) {
    dialog.Flags |= OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&dialog)) return std::nullopt;
  } else {
    dialog.Flags |= OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&dialog)) return std::nullopt;
  }
  return std::string(file.data());
}

POINT IconOrigin(const RECT& client, int iconWidth, int iconHeight) {
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  return POINT{(width - iconWidth + 1) / 2, (height - iconHeight + 1) / 2};
}

Win32DialogHost::Win32DialogHost(HINSTANCE instance, HWND dialog, WaitCursor* waitCursor)
    : instance_(instance), dialog_(dialog), waitCursor_(waitCursor), codePage_(AnsiCodePage()) {}

CodePage Win32DialogHost::TextCodePage() const { return codePage_; }

void Win32DialogHost::SetCaption(const std::string& text) { SetWindowTextA(dialog_, text.c_str()); }

std::string Win32DialogHost::GetItemText(int id) {
  const HWND item = GetDlgItem(dialog_, id);
  if (item == nullptr) return std::string();
  // The length may count more than the text holds (never less).
  const int length = GetWindowTextLengthA(item);
  if (length <= 0) return std::string();
  std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(item, text.data(), length + 1);
  return std::string(text.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

void Win32DialogHost::SetItemText(int id, const std::string& text) {
  // An edit box sends EN_CHANGE from inside this call; the dialog procedure
  // passes it on to the core.
  SetDlgItemTextA(dialog_, id, text.c_str());
}

void Win32DialogHost::EnableItem(int id, bool enabled) {
  const HWND item = GetDlgItem(dialog_, id);
  if (item == nullptr) return;
  // A control that loses its enabling hands the keyboard focus on first,
  // else the focus would sit where Tab and the keys no longer work.
  if (!enabled && GetFocus() == item) SendMessageA(dialog_, WM_NEXTDLGCTL, 0, FALSE);
  EnableWindow(item, enabled ? TRUE : FALSE);
}

void Win32DialogHost::AddComboItem(int id, const std::string& text) {
  SendDlgItemMessageA(dialog_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Win32DialogHost::SetComboSelection(int id, int index) {
  // CB_SETCURSEL sends no CBN_SELCHANGE.
  SendDlgItemMessageA(dialog_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int Win32DialogHost::GetComboSelection(int id) {
  if (GetDlgItem(dialog_, id) == nullptr) return -1;
  const LRESULT index = SendDlgItemMessageA(dialog_, id, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

CheckState Win32DialogHost::GetCheck(int id) {
  switch (IsDlgButtonChecked(dialog_, id)) {
    case BST_CHECKED: return CheckState::kChecked;
    case BST_INDETERMINATE: return CheckState::kIndeterminate;
    default: return CheckState::kUnchecked;
  }
}

void Win32DialogHost::SetCaretToEnd(int id) {
  const HWND item = GetDlgItem(dialog_, id);
  if (item == nullptr) return;
  // The length in bytes is never less than the one in characters, and the
  // edit box takes a position past its end as the end.
  const int end = GetWindowTextLengthA(item);
  SendMessageA(item, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  SendMessageA(item, EM_SCROLLCARET, 0, 0);
}

void Win32DialogHost::AppendSystemMenuItem(unsigned commandId, const std::string& text) {
  const HMENU menu = GetSystemMenu(dialog_, FALSE);
  if (menu == nullptr || text.empty()) return;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, commandId, text.c_str());
}

namespace {

INT_PTR CALLBACK AboutBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void Win32DialogHost::ShowAboutBox() {
  WaitCursor::Pause pause(waitCursor_);
  DialogBoxParamA(instance_, MAKEINTRESOURCEA(IDD_ABOUTBOX), dialog_, AboutBoxProc, 0);
}

void Win32DialogHost::ShowMessageBox(const std::string& text, const std::string& caption) {
  WaitCursor::Pause pause(waitCursor_);
  MessageBoxA(dialog_, text.c_str(), caption.c_str(), MB_OK);
}

std::optional<std::string> Win32DialogHost::OpenFileDialog(const std::vector<FileFilter>& filters) {
  WaitCursor::Pause pause(waitCursor_);
  return AskForFile(dialog_, FileDialogKind::kOpen, filters);
}

void Win32DialogHost::ShowItem(int id, bool shown) {
  if (shown) {
    hiddenByCore_.erase(id);
  } else {
    hiddenByCore_.insert(id);
  }
  // A control of the hidden panel stays hidden until the panel shows.
  const bool panelShown = IsWindowVisible(GetDlgItem(dialog_, IDC_LOG)) != FALSE;
  const HWND item = GetDlgItem(dialog_, id);
  const ControlLayout* layout = FindControl(id);
  const bool inPanel = layout != nullptr && layout->inPanel;
  ShowWindow(item, shown && (panelShown || !inPanel) ? SW_SHOWNA : SW_HIDE);
}

void Win32DialogHost::ShowPanel() {
  // The toggle's own click, when the panel is hidden.
  if (IsWindowVisible(GetDlgItem(dialog_, IDC_LOG))) return;
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_MORE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog_, IDC_MORE)));
}

void Win32DialogHost::SetItemToolTip(int id, const std::string& text) {
  const std::string tip = UpToZero(text);
  const HWND item = GetDlgItem(dialog_, id);
  TTTOOLINFOA tool{};
  // The size that common controls 5 and 6 both take.
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
  tool.hwnd = dialog_;
  const auto known = toolTipItems_.find(id);
  if (known != toolTipItems_.end() && (tip.empty() || known->second != item)) {
    tool.uId = reinterpret_cast<UINT_PTR>(known->second);
    SendMessageA(toolTip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    toolTipItems_.erase(known);
  }
  if (item == nullptr || tip.empty()) return;
  if (toolTip_ == nullptr) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_BAR_CLASSES;  // the tooltip class among them
    InitCommonControlsEx(&controls);
    // Owned by the dialog, which destroys it with itself; TTS_ALWAYSTIP:
    // shown also while another window is active, TTS_NOPREFIX: an '&' is
    // shown as it is.
    toolTip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog_, nullptr,
                               instance_, nullptr);
    if (toolTip_ == nullptr) return;
    RECT width{0, 0, kToolTipWidthUnits, 0};
    MapDialogRect(dialog_, &width);
    SendMessageA(toolTip_, TTM_SETMAXTIPWIDTH, 0, width.right);
  }
  tool.uId = reinterpret_cast<UINT_PTR>(item);
  // The control copies the text.
  tool.lpszText = const_cast<char*>(tip.c_str());
  if (toolTipItems_.count(id) != 0) {
    SendMessageA(toolTip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  } else if (SendMessageA(toolTip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) {
    toolTipItems_[id] = item;
  }
}

void Win32DialogHost::ClearCombo(int id) { SendDlgItemMessageA(dialog_, id, CB_RESETCONTENT, 0, 0); }

ProgramRun Win32DialogHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                       int timeoutMs) {
  ProgramRun run;
  // Standard output and standard error each on a pipe of ours, standard
  // input on the null device: the program reads an empty input.
  OutputPipe output;
  OutputPipe error;
  if (!CreateOutputPipe(output) || !CreateOutputPipe(error)) return run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueHandle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = input.Valid() ? input.Get() : nullptr;
  startup.hStdOutput = output.write.Get();
  startup.hStdError = error.write.Get();
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // Quoted in the ANSI code page: a trail byte 0x5C of a code page 936 name
  // is no backslash once Windows has widened the line.
  std::string commandLine = JoinArguments(all, TextCodePage());
  // Without our secrets: adb, and the adb server it may start and leave
  // running, would keep them where anyone who may read a process's
  // environment finds them.
  std::wstring environment = velkor::platform::ChildEnvironmentBlock();
  PROCESS_INFORMATION started{};
  const BOOL created =
      CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &started);
  // The program has its own copies now: a pipe ends when the program (and
  // whatever inherited its ends) has gone.
  output.write.Close();
  error.write.Close();
  input.Close();
  if (!created) return run;
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);

  // Reads both pipes as output comes, so that neither fills and stalls the
  // program, until it has ended and the pipes are drained, or the limit
  // passes. A program that has ended is not waited for further: what it
  // started (adb's server) may hold the pipes open for long.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
  bool outputOpen = true;
  bool errorOpen = true;
  bool ended = false;
  for (;;) {
    const bool readOutput = ReadWaiting(output.read.Get(), outputOpen, run.output);
    const bool readError = ReadWaiting(error.read.Get(), errorOpen, run.errorOutput);
    if (ended) break;
    // Something came: look again at once, else wait a little for the end.
    ended = WaitForSingleObject(process.Get(), readOutput || readError ? 0 : kPollMs) == WAIT_OBJECT_0;
    if (!ended && GetTickCount64() >= deadline) break;
  }
  if (ended) {
    DWORD exitCode = 0;
    GetExitCodeProcess(process.Get(), &exitCode);
    run.outcome = RunOutcome::kExited;
    run.exitCode = static_cast<int>(exitCode);
  } else {
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), kTerminationWaitMs);
    // What it wrote before its end.
    ReadWaiting(output.read.Get(), outputOpen, run.output);
    ReadWaiting(error.read.Get(), errorOpen, run.errorOutput);
    run.outcome = RunOutcome::kTimedOut;
  }
  return run;
}

std::string Win32DialogHost::AnsiToUtf8(const std::string& text) {
  if (text.empty()) return text;
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

ClaimOutcome Win32DialogHost::ClaimRecorder(const std::string& serial) {
  // The library's texts are UTF-8, the dialog's the ANSI code page.
  velkor::platform::Env& env = velkor::platform::DefaultEnv();
  ClaimOutcome outcome;
  velkor::ClaimRequest request;
  request.serial = AnsiToUtf8(serial);
  request.program = kClaimProgram;
  request.wait = std::chrono::milliseconds(kClaimWaitMs);
  request.onWaiting = [&outcome, &env](const std::string& holder) { outcome.holder = env.Utf8ToAnsi(holder); };
  velkor::Result<velkor::RecorderClaim> claim = velkor::ClaimRecorder(env, request);
  if (claim.ok()) {
    outcome.hold = std::make_unique<ClaimHold>(std::move(claim).value());
  } else {
    outcome.status = velkor::Status::Failure(claim.status().cause(), env.Utf8ToAnsi(claim.status().message()));
  }
  return outcome;
}

long long Win32DialogHost::MonotonicMilliseconds() { return static_cast<long long>(GetTickCount64()); }

long long Win32DialogHost::UtcSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return UnixSecondsFromFileTime(now);
}

void Win32DialogHost::SetTimer(int periodMs) {
  if (periodMs <= 0) {
    KillTimer(dialog_, kCoreTimerId);
    return;
  }
  // The same id again replaces the period. WM_TIMER is made only when the
  // queue is otherwise empty and never stacks up: a tick due while an
  // earlier one runs is one tick at most.
  ::SetTimer(dialog_, kCoreTimerId, static_cast<UINT>(periodMs), nullptr);
}

std::string Win32DialogHost::UserDataDirectory() {
  char folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return {};
  return std::string(folder) + "\\Dorvane";
}

std::string Win32DialogHost::ProgramPath() {
  std::vector<char> path(MAX_PATH + 1, '\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
    if (length == 0) return std::string();
    if (length < size) return std::string(path.data(), length);
    path.assign(path.size() * 2, '\0');  // cut: try again with more room
  }
}

std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                              const std::string& path) {
  std::vector<char> value(4096, '\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(value.size());
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), value.data(),
                                                  size, path.c_str());
    // A cut value gives size - 1, or size - 2 where the cut keeps a
    // double-byte character whole: read those again with more room.
    if (length + 2 < size || size >= kLargestProfileValue) return std::string(value.data(), length);
    value.assign(value.size() * 4, '\0');
  }
}

std::string Win32DialogHost::ReadProfileValue(const std::string& section, const std::string& key,
                                              const std::string& defaultValue, const std::string& path) {
  return ReadProfileString(section, key, defaultValue, path);
}

void Win32DialogHost::OpenFleetBoard(const std::string& configPath, int language, const std::string& password) {
  const velkor::Result<HWND> opened =
      BoardWindow::OpenOrRaise(instance_, board::BoardSetup{configPath, language, password}, MakeRealBoardParts);
  if (opened.ok()) return;
  // Said as the dialog says its own failures: in a box and in the log, in
  // the board's words from the dialog's Config.ini, with the OS's reason.
  board::BoardTexts texts;
  texts.Load([&configPath](const std::string& section, const std::string& key) {
    return ReadProfileString(section, key, "", configPath);
  });
  texts.SetLanguage(language);
  const std::string text = board::NotOpenedText(texts, opened.status(), [](const std::string& utf8) {
    return velkor::platform::DefaultEnv().Utf8ToAnsi(utf8);
  });
  ActivityLog(UserDataDirectory(), PathSeparator(), "\r\n").Add(text);
  ShowMessageBox(text, texts.Text(board::text::kCaption));
}

bool Win32DialogHost::WriteProfileValue(const std::string& section, const std::string& key, const std::string& value,
                                        const std::string& path) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != FALSE;
}

}  // namespace dorvane::win32
