#include "win32/win32_dialog_host.h"

#include <commdlg.h>
#include <shlobj.h>

#include <climits>
#include <vector>

#include "text/command_line.h"
#include "core/control_ids.h"
#include "core/dialog_layout.h"

namespace dorvane::win32 {
namespace {

// The largest profile value read whole; longer ones are cut here (the core
// keeps far less of them anyway).
constexpr DWORD kLargestProfileValue = 1 << 20;
// Room for the chosen file's path: far more than MAX_PATH, which long
// folder names reach.
constexpr DWORD kFileNameRoom = 32768;

std::string UpToZero(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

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
  const std::string filterList = OpenFileFilterString(filters);
  std::vector<char> file(kFileNameRoom, '\0');
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_;
  dialog.lpstrFilter = filterList.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kFileNameRoom;
  dialog.lpstrDefExt = nullptr;
  // One existing file. The working folder stays where it was.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  WaitCursor::Pause pause(waitCursor_);
  if (!GetOpenFileNameA(&dialog)) return std::nullopt;  // cancelled, or the dialog failed
  return std::string(file.data());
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

void Win32DialogHost::ClearCombo(int id) { SendDlgItemMessageA(dialog_, id, CB_RESETCONTENT, 0, 0); }

ProgramRun Win32DialogHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                       int timeoutMs) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writeEnd;
  startup.hStdError = nullptr;
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::string commandLine = velkor::JoinCommandLine(all);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return run;
  }
  CloseHandle(process.hThread);
  // Reads as output comes, so a full pipe never stalls the program, until
  // it has ended and the pipe is drained, or the limit passes.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  bool ended = false;
  for (;;) {
    DWORD available = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[4096];
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      run.output.append(buffer, got);
    }
    if (ended) break;
    ended = WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
    if (!ended && GetTickCount64() >= deadline) break;
  }
  if (ended) {
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    run.outcome = RunOutcome::kExited;
    run.exitCode = static_cast<int>(exitCode);
  } else {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutMs));
    run.outcome = RunOutcome::kTimedOut;
  }
  CloseHandle(process.hProcess);
  CloseHandle(readEnd);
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

long long Win32DialogHost::MonotonicMilliseconds() { return static_cast<long long>(GetTickCount64()); }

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

std::string Win32DialogHost::ReadProfileValue(const std::string& section, const std::string& key,
                                              const std::string& defaultValue, const std::string& path) {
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

bool Win32DialogHost::WriteProfileValue(const std::string& section, const std::string& key, const std::string& value,
                                        const std::string& path) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != FALSE;
}

}  // namespace dorvane::win32
