#include "core/dorvane_dlg.h"

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "core/control_ids.h"
#include "core/edit_limit.h"
#include "core/json_quote.h"
#include "core/json_text.h"
#include "core/message_format.h"
#include "core/tool_requests.h"
#include "core/upload_line.h"

namespace dorvane {
namespace {

// Room for 50 entries of 32 bytes; the library fills at most 32.
constexpr std::size_t kDeviceListSize = 1600;
constexpr std::size_t kDeviceSlotSize = 32;
constexpr std::size_t kIdCodeSize = 64;
constexpr std::size_t kReplySize = 1024;
// VELKOR_API_CMD's result above this: the program started.
constexpr std::int32_t kCmdStartedAbove = 32;

// ZFY_Connect's first argument, which the library does not read.
constexpr std::int32_t kUnusedConnectArgument = 0;
// The dialog's controls of the recorder chooser, hidden when the library
// cannot select a recorder.
constexpr int kChooserIds[] = {IDC_RECORDER_LABEL, IDC_RECORDER, IDC_REFRESH_RECORDERS};
// The boxes of values read from the recorder, emptied at logout.
constexpr int kReadValueIds[] = {IDC_DEVICE_ID, IDC_UNIT_NAME, IDC_UNIT_NO,   IDC_USER_NAME,
                                 IDC_USER_NO,   IDC_RESOLUTION, IDC_BATTERY, IDC_ID_CODE};

std::string Cut(std::string value, std::size_t size) {
  if (value.size() > size) value.resize(size);
  return value;
}

// A record field as text: up to its zero, never past the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return UpToFirstZero(field, N);
}

// Copies text into a zeroed field, whole characters only, leaving room for
// the terminating zero.
template <std::size_t N>
void CopyToField(char (&field)[N], const std::string& text, CodePage codePage) {
  const std::string fitting = CutToLimit(text, N - 1, codePage);
  std::memcpy(field, fitting.data(), fitting.size());
}

// member of a language's object in the sections of Dorvane's own texts.
std::optional<std::string> MoreMember(const std::array<std::string, kLanguageSlots>& slots, int language,
                                      const char* member) {
  if (language < 1 || language > kLanguageSlots || slots[language - 1].empty()) return std::nullopt;
  const std::optional<Json::Value> root = ParseJson(slots[language - 1]);
  if (!root) return std::nullopt;
  return StringMember(*root, member);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int AtoiRule(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

CDorvaneDlg::CDorvaneDlg(DialogHost& host, const LibraryApi& library) : m_host(host), m_library(library) {}

PathStyle CDorvaneDlg::Style() const { return PathStyle{m_host.PathSeparator(), m_host.TextCodePage()}; }

std::string CDorvaneDlg::ReadProfile(const char* section, const char* key, const char* defaultValue) {
  return Cut(m_host.ReadProfileValue(section, key, defaultValue, m_strConfigPath), kProfileValueSize - 1);
}

// ---------------------------------------------------------------------------
// Start and end

bool CDorvaneDlg::OnInitDialog() {
  if (kAboutMenuText[0] != '\0') m_host.AppendSystemMenuItem(IDM_ABOUTBOX, kAboutMenuText);

  const std::string programPath = m_host.ProgramPath();
  const PathStyle style = Style();
  m_strProgramDir = DirectoryOf(programPath, style);
  m_strConfigPath = m_strProgramDir + style.separator + kConfigFileName;
  m_strProgramName = NameWithoutExtension(programPath, style);

  m_nLanguage = AtoiRule(ReadProfile(kSectionLanguage, kKeyLanguage, kDefaultLanguage));

  m_arrLanguageTexts[0] = ReadProfile(kSectionText, kKeyChinese, "");
  m_arrLanguageTexts[1] = ReadProfile(kSectionText, kKeyEnglish, "");
  m_arrMessageTexts[0] = ReadProfile(kSectionMessageBox, kKeyChinese, "");
  m_arrMessageTexts[1] = ReadProfile(kSectionMessageBox, kKeyEnglish, "");
  m_arrMoreLanguageTexts[0] = ReadProfile(kSectionMoreText, kKeyChinese, "");
  m_arrMoreLanguageTexts[1] = ReadProfile(kSectionMoreText, kKeyEnglish, "");
  m_arrMoreMessageTexts[0] = ReadProfile(kSectionMoreMessageBox, kKeyChinese, "");
  m_arrMoreMessageTexts[1] = ReadProfile(kSectionMoreMessageBox, kKeyEnglish, "");

  ApplyLanguageTexts(m_nLanguage);

  for (const char* item : kLanguageItems) m_host.AddComboItem(IDC_LANGUAGE, item);
  const bool listed = m_nLanguage >= 1 && m_nLanguage <= kLanguageItemCount;
  m_host.SetComboSelection(IDC_LANGUAGE, listed ? m_nLanguage - 1 : -1);

  m_log = std::make_unique<ActivityLog>(m_host.UserDataDirectory(), style.separator, LineEnd());

  // The early build selects nothing: its ZFY_Connect answers 0. An empty
  // serial clears a selection, so asking changes nothing.
  m_bCanSelect = m_library.ZFY_Connect(kUnusedConnectArgument, "") != 0;
  for (int id : kChooserIds) m_host.ShowItem(id, m_bCanSelect);
  OnRefreshRecorders();

  SetCommandState(CommandState::LoggedOut);
  return true;
}

bool CDorvaneDlg::OnSysCommand(unsigned nID, std::intptr_t /*lParam*/) {
  if ((nID & 0xFFF0u) != IDM_ABOUTBOX) return false;
  m_host.ShowAboutBox();
  return true;
}

void CDorvaneDlg::OnDestroy() { m_library.Release_Device(); }

// ---------------------------------------------------------------------------
// Recorders

std::string CDorvaneDlg::LineEnd() const { return m_host.PathSeparator() == '\\' ? "\r\n" : "\n"; }

Listing CDorvaneDlg::ListRecorders() {
  const ProgramRun run = m_host.RunProgram(BridgeToolPath(m_strProgramDir, m_host.PathSeparator()),
                                           {kListDevicesArgument}, kListingTimeoutMs);
  return ListingFrom(run);
}

void CDorvaneDlg::OnRefreshRecorders() {
  // The library's listing gives the serials (the early build's gives none)...
  std::vector<char> list(kDeviceListSize, '\0');
  char* listPointer = list.data();
  std::int32_t count = 0;
  m_library.ZFY_Devices(&count, &listPointer);
  if (!m_bCanSelect) return;
  // ...and adb's own listing their states.
  const Listing listing = ListRecorders();
  m_vecRecorders.clear();
  for (std::int32_t i = 0; i < count && static_cast<std::size_t>(i + 1) * kDeviceSlotSize <= list.size(); ++i) {
    const std::string serial = UpToFirstZero(list.data() + i * kDeviceSlotSize, kDeviceSlotSize);
    const Recorder* listed = FindRecorder(listing.recorders, serial);
    m_vecRecorders.push_back({serial, listed != nullptr ? listed->state : std::string()});
  }
  if (FindRecorder(m_vecRecorders, m_strChosenSerial) == nullptr) m_strChosenSerial.clear();
  // One recorder is taken without asking.
  if (m_vecRecorders.size() == 1) m_strChosenSerial = m_vecRecorders.front().serial;
  FillChooser();
  LogActivity("list recorders: " + std::to_string(m_vecRecorders.size()) + " attached");
  // Several: the chooser in the panel must be seen before a login.
  if (m_vecRecorders.size() > 1) m_host.ShowPanel();
}

void CDorvaneDlg::FillChooser() {
  m_host.ClearCombo(IDC_RECORDER);
  int selected = -1;
  for (std::size_t i = 0; i < m_vecRecorders.size(); ++i) {
    const Recorder& recorder = m_vecRecorders[i];
    std::string state = recorder.state;
    for (const StateText& name : kStateTexts) {
      if (state == name.state) state = MoreMember(m_arrMoreLanguageTexts, m_nLanguage, name.member).value_or(state);
    }
    m_host.AddComboItem(IDC_RECORDER, state.empty() ? recorder.serial : recorder.serial + "  (" + state + ")");
    if (recorder.serial == m_strChosenSerial) selected = static_cast<int>(i);
  }
  m_host.SetComboSelection(IDC_RECORDER, selected);
}

void CDorvaneDlg::OnSelChangeRecorder() {
  const int index = m_host.GetComboSelection(IDC_RECORDER);
  if (index < 0 || static_cast<std::size_t>(index) >= m_vecRecorders.size()) return;
  m_strChosenSerial = m_vecRecorders[index].serial;
  m_library.ZFY_Connect(kUnusedConnectArgument, m_strChosenSerial.c_str());
}

void CDorvaneDlg::ShowCaption() {
  m_host.SetCaption(m_strConnectedSerial.empty() ? m_strCaption : m_strCaption + " - " + m_strConnectedSerial);
}

void CDorvaneDlg::SetConnected(const std::string& serial) {
  m_strConnectedSerial = serial;
  m_host.SetItemText(IDC_CONNECTED, serial);
  ShowCaption();
}

bool CDorvaneDlg::LostRecorder() {
  if (!m_bLoggedIn || StillAttached(ListRecorders(), m_strConnectedSerial)) return false;
  LogActivity("recorder " + m_strConnectedSerial + " disconnected");
  EndSession();
  LookupMessage(message::kDisconnected, true);
  OnRefreshRecorders();
  return true;
}

void CDorvaneDlg::EndSession() {
  m_library.Release_Device();
  m_bLoggedIn = false;
  SetCommandState(CommandState::LoggedOut);
  for (int id : kReadValueIds) m_host.SetItemText(id, "");
  SetConnected("");
}

void CDorvaneDlg::LogActivity(const std::string& text) {
  if (!m_log) return;
  m_log->Add(text);
  m_host.SetItemText(IDC_LOG, m_log->PaneText());
  m_host.SetCaretToEnd(IDC_LOG);
}

void CDorvaneDlg::ShowStatus(const char* key) { m_host.SetItemText(IDC_STATUS, LookupMessage(key, false)); }

// ---------------------------------------------------------------------------
// The message map

bool CDorvaneDlg::OnClicked(int id) {
  switch (id) {
    case IDC_LOGIN: OnLogin(); return true;
    case IDC_LOGOUT: OnLogout(); return true;
    case IDC_GET_ID_CODE: OnIdCode(); return true;
    case IDC_TIME_SYNC: OnTimeSync(); return true;
    case IDC_STORAGE_MODE: OnStorageMode(); return true;
    case IDC_GET_RESOLUTION: OnResolution(); return true;
    case IDC_GET_BATTERY: OnBattery(); return true;
    case IDC_GET_INFO: OnGetInfo(); return true;
    case IDC_SET_INFO: OnSetInfo(); return true;
    case IDC_MODIFY_PASSWORD: OnModifyPassword(); return true;
    case IDC_SEND_FACE_INFO: OnFaceInfo(); return true;
    case IDC_UPLOAD_PHOTO: OnUploadPhoto(); return true;
    case IDC_SEND_RAW: OnSendRaw(); return true;
    case IDC_REFRESH_RECORDERS: OnRefreshRecorders(); return true;
    default: return false;
  }
}

bool CDorvaneDlg::OnEditChange(int id) {
  switch (id) {
    case IDC_DEVICE_ID: OnChangeDeviceId(); return true;
    case IDC_USER_NAME: OnChangeUserName(); return true;
    case IDC_USER_NO: OnChangeUserNo(); return true;
    case IDC_UNIT_NAME: OnChangeUnitName(); return true;
    case IDC_UNIT_NO: OnChangeUnitNo(); return true;
    default: return false;
  }
}

bool CDorvaneDlg::OnSelChange(int id) {
  switch (id) {
    case IDC_LANGUAGE: OnSelChangeLanguage(); return true;
    case IDC_RECORDER: OnSelChangeRecorder(); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Language texts and messages

void CDorvaneDlg::OnSelChangeLanguage() {
  const int index = m_host.GetComboSelection(IDC_LANGUAGE);
  if (index < 0 || index + 1 == m_nLanguage) return;
  m_nLanguage = index + 1;
  ApplyLanguageTexts(m_nLanguage);
  FillChooser();
  // Nothing is reported when the file cannot be written: the language
  // holds until the program ends.
  m_host.WriteProfileValue(kSectionLanguage, kKeyLanguage, std::to_string(m_nLanguage), m_strConfigPath);
}

void CDorvaneDlg::ApplyLanguageTexts(int language) {
  if (language < 1 || language > kLanguageSlots) return;
  const std::string& slot = m_arrLanguageTexts[language - 1];
  if (slot.empty()) return;
  const std::optional<Json::Value> root = ParseJson(slot);
  // A value that is JSON but not an object counts as unparsable: the
  // controls keep what they show.
  if (!root || !root->isObject()) return;

  // Every lookup first, then every control.
  std::array<std::string, kControlTextCount> texts;
  for (std::size_t i = 0; i < kControlTextCount; ++i) {
    texts[i] = StringMember(*root, kControlTexts[i].member).value_or(std::string());
  }
  std::vector<std::pair<int, std::string>> extras;
  for (const ExtraControlText& extra : kExtraControlTexts) {
    auto text = StringMember(*root, extra.member);
    if (!text) text = MoreMember(m_arrMoreLanguageTexts, language, extra.member);
    if (text) extras.emplace_back(extra.id, std::move(*text));
  }

  for (std::size_t i = 0; i < kControlTextCount; ++i) {
    if (kControlTexts[i].id == kCaptionId) {
      m_strCaption = texts[i];
      ShowCaption();
    } else {
      m_host.SetItemText(kControlTexts[i].id, texts[i]);
    }
  }
  for (const auto& [id, text] : extras) m_host.SetItemText(id, text);
}

std::string CDorvaneDlg::LookupMessage(const char* key, bool show) {
  std::string result;
  const bool inRange = m_nLanguage >= 1 && m_nLanguage <= kLanguageSlots;
  if (inRange) {
    const std::string& slot = m_arrMessageTexts[m_nLanguage - 1];
    if (!slot.empty()) {
      if (const std::optional<Json::Value> root = ParseJson(slot)) {
        result = StringMember(*root, key).value_or(std::string());
      }
    }
    if (result.empty()) result = MoreMember(m_arrMoreMessageTexts, m_nLanguage, key).value_or(std::string());
  }
  if (!result.empty() && show) m_host.ShowMessageBox(result, "");
  if (result.empty()) {
    // A language without a slot of its own (a Config.ini value of 0, 5 or
    // no number) is told in Chinese, the language of the template's texts
    // that the dialog then shows.
    m_host.ShowMessageBox(kConfigErrorTexts[inRange ? m_nLanguage - 1 : 0], "");
  }
  return result;
}

void CDorvaneDlg::ShowCodeMessage(const char* key, std::uint16_t retCode) {
  const std::string templ = LookupMessage(key, false);
  if (templ.empty()) return;
  m_host.ShowMessageBox(FormatWithOneInteger(templ, static_cast<int>(retCode)), "");
}

void CDorvaneDlg::SetCommandState(CommandState state) {
  const bool loggedOut = state == CommandState::LoggedOut;
  const bool loggedIn = state == CommandState::LoggedIn;
  m_host.EnableItem(IDC_LOGIN, loggedOut);
  m_host.EnableItem(IDC_LOGOUT, !loggedOut);
  m_host.EnableItem(IDC_TIME_SYNC, loggedIn);
  m_host.EnableItem(IDC_STORAGE_MODE, loggedIn);
  m_host.EnableItem(IDC_GET_INFO, loggedIn);
  m_host.EnableItem(IDC_SET_INFO, loggedIn);
  m_host.EnableItem(IDC_MODIFY_PASSWORD, loggedIn);
}

void CDorvaneDlg::ShowNotice(const std::string& text) { m_host.ShowMessageBox(text, m_strProgramName); }

std::optional<std::string> CDorvaneDlg::PasswordOrComplain() {
  std::string password = m_host.GetItemText(IDC_PASSWORD);
  if (password.empty()) {
    LookupMessage(message::kPwdEmpty, true);
    return std::nullopt;
  }
  return password;
}

// ---------------------------------------------------------------------------
// Login and device control

void CDorvaneDlg::OnLogin() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  const LoginPlan plan = PlanLogin(ListRecorders(), m_strChosenSerial, m_bCanSelect);
  if (plan.stop) {
    LogActivity(std::string("login: not tried (") + MessageKeyOf(*plan.stop) + ")");
    LookupMessage(MessageKeyOf(*plan.stop), true);
    if (*plan.stop != LoginCause::kNoAdb) OnRefreshRecorders();
    return;
  }
  if (!plan.serial.empty()) m_library.ZFY_Connect(kUnusedConnectArgument, plan.serial.c_str());
  std::uint16_t retCode = 0;
  const long long start = m_host.MonotonicMilliseconds();
  if (m_library.Init_Device(password->c_str(), &retCode) != 0) {
    m_bLoggedIn = true;
    LogActivity("login " + plan.serial + ": ok");
    LookupMessage(message::kLoginSucceeded, true);
    SetCommandState(CommandState::LoggedIn);
    SetConnected(plan.serial);
  } else {
    const LoginCause cause = CauseOfFailedLogin(m_host.MonotonicMilliseconds() - start);
    LogActivity("login " + plan.serial + ": failed (" + MessageKeyOf(cause) + ", code " + std::to_string(retCode) + ")");
    LookupMessage(MessageKeyOf(cause), true);
  }
}

void CDorvaneDlg::OnLogout() {
  EndSession();
  LogActivity("logout");
}

void CDorvaneDlg::OnIdCode() {
  char idCode[kIdCodeSize] = {};
  std::uint16_t retCode = 0;
  if (m_library.GetIDCode(idCode, &retCode) != 0) {
    LogActivity("read ID code: ok");
    m_host.SetItemText(IDC_ID_CODE, UpToFirstZero(idCode, sizeof idCode));
  } else {
    LogActivity("read ID code: failed (code " + std::to_string(retCode) + ")");
    m_host.SetItemText(IDC_ID_CODE, "");
    if (LostRecorder()) return;
    m_host.ShowMessageBox(FormatWithOneInteger(kIdCodeErrorFormat, retCode), "");
  }
}

void CDorvaneDlg::OnTimeSync() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  std::uint16_t retCode = 0;
  if (m_library.SyncDevTime(password->c_str(), &retCode) != 0) {
    LogActivity("set clock: ok");
    LookupMessage(message::kSyncSucceeded, true);
  } else {
    LogActivity("set clock: failed (code " + std::to_string(retCode) + ")");
    if (LostRecorder()) return;
    ShowCodeMessage(message::kSyncError, retCode);
  }
}

void CDorvaneDlg::OnStorageMode() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  std::uint16_t retCode = 0;
  if (m_library.SetMSDC(password->c_str(), &retCode) != 0) {
    LogActivity("U-disk mode: ok");
    SetCommandState(CommandState::StorageMode);
    LookupMessage(message::kMsdcSucceeded, true);
  } else {
    LogActivity("U-disk mode: failed (code " + std::to_string(retCode) + ")");
    if (LostRecorder()) return;
    ShowCodeMessage(message::kMsdcError, retCode);
  }
}

void CDorvaneDlg::OnResolution() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t retCode = 0;
  if (m_library.ReadDeviceResolution(&width, &height, password->c_str(), &retCode) == 0) {
    LogActivity("read resolution: failed (code " + std::to_string(retCode) + ")");
    // What the out-variables hold was not read: the box shows nothing.
    m_host.SetItemText(IDC_RESOLUTION, "");
    if (LostRecorder()) return;
    ShowCodeMessage(message::kResolutionError, retCode);
    return;
  }
  LogActivity("read resolution: ok");
  m_host.SetItemText(IDC_RESOLUTION, std::to_string(width) + " x " + std::to_string(height));
}

void CDorvaneDlg::OnBattery() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  std::int32_t level = 0;
  std::uint16_t retCode = 0;
  if (m_library.ReadDeviceBatteryDumpEnergy(&level, password->c_str(), &retCode) == 0) {
    LogActivity("read battery: failed (code " + std::to_string(retCode) + ")");
    m_host.SetItemText(IDC_BATTERY, "");
    if (LostRecorder()) return;
    ShowCodeMessage(message::kBatteryError, retCode);
    return;
  }
  LogActivity("read battery: ok");
  m_host.SetItemText(IDC_BATTERY, std::to_string(level) + "%");
}

// ---------------------------------------------------------------------------
// Device information

void CDorvaneDlg::OnGetInfo() {
  for (int id : {IDC_DEVICE_ID, IDC_UNIT_NAME, IDC_UNIT_NO, IDC_USER_NAME, IDC_USER_NO}) m_host.SetItemText(id, "");
  const auto password = PasswordOrComplain();
  if (!password) return;
  ZFYInfo record;
  std::memset(&record, 0, sizeof record);
  std::uint16_t retCode = 0;
  if (m_library.GetZFYInfo(&record, password->c_str(), &retCode) == 0) {
    LogActivity("read device information: failed (code " + std::to_string(retCode) + ")");
    if (LostRecorder()) return;
    ShowCodeMessage(message::kGetInfoError, retCode);
    return;
  }
  LogActivity("read device information: ok");
  // Each setting raises the box's change notice, so a text longer than its
  // box allows is cut and announced as typed input would be.
  m_host.SetItemText(IDC_DEVICE_ID, FieldText(record.serial));
  m_host.SetItemText(IDC_UNIT_NAME, FieldText(record.unit_name));
  m_host.SetItemText(IDC_UNIT_NO, FieldText(record.unit_no));
  m_host.SetItemText(IDC_USER_NAME, FieldText(record.user_name));
  m_host.SetItemText(IDC_USER_NO, FieldText(record.user_no));
  OnBattery();
  // A recorder lost during the battery read leaves nothing to read.
  if (m_bLoggedIn) OnResolution();
}

void CDorvaneDlg::OnSetInfo() {
  const std::string serial = m_host.GetItemText(IDC_DEVICE_ID);
  const std::string unitName = m_host.GetItemText(IDC_UNIT_NAME);
  const std::string unitNo = m_host.GetItemText(IDC_UNIT_NO);
  const std::string userName = m_host.GetItemText(IDC_USER_NAME);
  const std::string userNo = m_host.GetItemText(IDC_USER_NO);
  if (serial.empty()) {
    LookupMessage(message::kSerialEmpty, true);
    return;
  }
  const auto password = PasswordOrComplain();
  if (!password) return;

  // The change handlers keep the boxes within their fields; the copy holds
  // to the fields all the same, whole characters only.
  const CodePage codePage = m_host.TextCodePage();
  ZFYInfo record;
  std::memset(&record, 0, sizeof record);
  CopyToField(record.serial, serial, codePage);
  CopyToField(record.unit_name, unitName, codePage);
  CopyToField(record.unit_no, unitNo, codePage);
  CopyToField(record.user_name, userName, codePage);
  CopyToField(record.user_no, userNo, codePage);

  std::uint16_t retCode = 0;
  if (m_library.WriteZFYInfo(&record, password->c_str(), &retCode) != 0) {
    LogActivity("write device information: ok");
    LookupMessage(message::kSetInfoSucceeded, true);
  } else {
    LogActivity("write device information: failed (code " + std::to_string(retCode) + ")");
    if (LostRecorder()) return;
    ShowCodeMessage(message::kSetInfoError, retCode);
  }
}

void CDorvaneDlg::OnChangeDeviceId() { LimitEditText(IDC_DEVICE_ID, kDeviceIdLimit); }
void CDorvaneDlg::OnChangeUserName() { LimitEditText(IDC_USER_NAME, kUserNameLimit); }
void CDorvaneDlg::OnChangeUserNo() { LimitEditText(IDC_USER_NO, kUserNoLimit); }
void CDorvaneDlg::OnChangeUnitName() { LimitEditText(IDC_UNIT_NAME, kUnitNameLimit); }
void CDorvaneDlg::OnChangeUnitNo() { LimitEditText(IDC_UNIT_NO, kUnitNoLimit); }

void CDorvaneDlg::LimitEditText(int id, std::size_t limit) {
  const std::string text = m_host.GetItemText(id);
  if (text.size() <= limit) return;
  // Raises one more change notice for the box; that nested run finds the
  // text within the limit and does nothing.
  m_host.SetItemText(id, CutToLimit(text, limit, m_host.TextCodePage()));
  m_host.SetCaretToEnd(id);
  ShowNotice(FormatWithOneInteger(kTooLongFormat, static_cast<int>(limit)));
}

// ---------------------------------------------------------------------------
// Password change

void CDorvaneDlg::OnModifyPassword() {
  const std::string oldPassword = m_host.GetItemText(IDC_OLD_PASSWORD);
  const std::string newPassword = m_host.GetItemText(IDC_NEW_PASSWORD);
  const std::string confirmation = m_host.GetItemText(IDC_CONFIRM_PASSWORD);
  if (oldPassword.empty() || newPassword.empty() || confirmation.empty()) {
    LookupMessage(message::kModifyPwdEmpty, true);
    return;
  }
  if (newPassword != confirmation) {
    LookupMessage(message::kNotSame, true);
    return;
  }
  const ToUtf8 toUtf8 = [this](const std::string& text) { return m_host.AnsiToUtf8(text); };
  const std::string line = UpdatePasswordRequest(oldPassword, newPassword, toUtf8);
  if (m_library.VELKOR_API_SendMsg(line.data(), static_cast<std::int32_t>(line.size())) <= 0) {
    LogActivity("change password: not sent");
    if (LostRecorder()) return;
    LookupMessage(message::kSendError, true);
    return;
  }
  char reply[kReplySize] = {};
  if (m_library.VELKOR_API_RecvMsg(reply) <= 0) {
    LogActivity("change password: no reply");
    if (LostRecorder()) return;
    LookupMessage(message::kSendTimeout, true);
    return;
  }
  const bool accepted = IsAcceptedReply(UpToFirstZero(reply, sizeof reply));
  LogActivity(accepted ? "change password: ok" : "change password: refused");
  // Every later command sends the login box's password: it must be the new one.
  if (accepted) m_host.SetItemText(IDC_PASSWORD, newPassword);
  LookupMessage(accepted ? message::kModifySucceeded : message::kModifyError, true);
}

// ---------------------------------------------------------------------------
// Face information, photo upload, raw console

void CDorvaneDlg::OnFaceInfo() {
  const std::string name = m_host.GetItemText(IDC_FACE_NAME);
  const std::string sex = m_host.GetItemText(IDC_FACE_SEX);
  const std::string birthday = m_host.GetItemText(IDC_FACE_BIRTHDAY);
  const std::string idCard = m_host.GetItemText(IDC_FACE_ID_CARD);
  const std::string nativePlace = m_host.GetItemText(IDC_FACE_NATIVE_PLACE);
  const std::string telephone = m_host.GetItemText(IDC_FACE_TELEPHONE);
  const std::string idCardAddr = m_host.GetItemText(IDC_FACE_ID_CARD_ADDR);
  const std::string liveAddr = m_host.GetItemText(IDC_FACE_LIVE_ADDR);
  const std::string education = m_host.GetItemText(IDC_FACE_EDUCATION);
  // The remark has a box of its own: 1037 is the resolution label.
  const std::string remark = m_host.GetItemText(IDC_FACE_REMARK);
  // Any state but unchecked (indeterminate too) is 1; a layout without the
  // box reads unchecked.
  const int married = m_host.GetCheck(IDC_FACE_MARRIED) != CheckState::kUnchecked ? 1 : 2;

  const std::pair<const std::string*, const char*> required[] = {
      {&name, kNameEmptyText},
      {&birthday, kBirthdayEmptyText},
      {&idCard, kIdCardEmptyText},
      {&nativePlace, kNativePlaceEmptyText},
      {&telephone, kTelephoneEmptyText},
      {&idCardAddr, kIdCardAddrEmptyText},
      {&liveAddr, kLiveAddrEmptyText},
      {&education, kEducationEmptyText},
  };
  for (const auto& [text, notice] : required) {
    if (text->empty()) {
      ShowNotice(notice);
      return;
    }
  }

  FaceInfoFields fields{name, sex, birthday, idCard, nativePlace, telephone, idCardAddr, liveAddr, education, remark};
  fields.married = married;
  const std::string line =
      FaceInfoRequest(fields, [this](const std::string& text) { return m_host.AnsiToUtf8(text); });
  const std::int32_t sent = m_library.VELKOR_API_SendMsg(line.data(), static_cast<std::int32_t>(line.size()));
  m_strUploadDir.clear();
  if (sent <= 0) {
    LogActivity("face information: not sent");
    if (LostRecorder()) return;
    ShowNotice(kSendFaceInfoErrorText);
    return;
  }
  char reply[kReplySize] = {};
  if (m_library.VELKOR_API_RecvMsg(reply) <= 0) {
    LogActivity("face information: no reply");
    if (LostRecorder()) return;
    ShowNotice(kNoReplyText);
    return;
  }
  const std::string replyText = UpToFirstZero(reply, sizeof reply);
  const bool accepted = IsAcceptedReply(replyText);
  LogActivity(accepted ? "face information: ok" : "face information: refused");
  if (accepted) ShowStatus(message::kFaceInfoSent);
  const std::optional<Json::Value> root = ParseJson(replyText);
  if (!root || !root->isObject()) return;
  const Json::Value* data = root->find("data", "data" + std::strlen("data"));
  if (data == nullptr || !data->isObject()) return;
  // Only a string names a directory. One with a zero byte in it cannot be
  // passed on a command line whole, so it counts as none.
  const std::string absolute = StringMember(*data, "absolute").value_or(std::string());
  if (absolute.find('\0') == std::string::npos) m_strUploadDir = absolute;
}

void CDorvaneDlg::OnUploadPhoto() {
  const std::vector<FileFilter> filters = {
      {kPictureFilterName, {"*.jpg", "*.jpeg", "*.png", "*bmp"}},
      {kAllFilesFilterName, {"*.*"}},
  };
  const std::optional<std::string> chosen = m_host.OpenFileDialog(filters);
  if (!chosen) return;
  const std::string fileName = FileNameOf(*chosen, Style());
  if (m_strUploadDir.empty()) {
    ShowNotice(kNoUploadDirText);
    return;
  }
  // The copy runs in the background; whether it worked is not learnt, only
  // whether it started.
  const std::string line = PushLine(*chosen, m_strUploadDir, fileName, m_host.TextCodePage());
  const bool started = m_library.VELKOR_API_CMD(line.c_str()) > kCmdStartedAbove;
  LogActivity(started ? "upload photo: started" : "upload photo: not started");
  if (started) {
    ShowStatus(message::kUploadStarted);
  } else {
    LookupMessage(message::kUploadError, true);
  }
}

void CDorvaneDlg::OnSendRaw() {
  const std::string text = m_host.GetItemText(IDC_RAW_REQUEST);
  if (text.empty()) {
    ShowNotice(kRawEmptyText);
    return;
  }
  // The request may hold a password: the log gets its size only.
  const std::string what = "raw message (" + std::to_string(text.size()) + " bytes)";
  if (m_library.VELKOR_API_SendMsg(text.data(), static_cast<std::int32_t>(text.size())) <= 0) {
    LogActivity(what + ": not sent");
    if (LostRecorder()) return;
    ShowNotice(kRawSendErrorText);
    return;
  }
  char reply[kReplySize] = {};
  if (m_library.VELKOR_API_RecvMsg(reply) <= 0) {
    LogActivity(what + ": no reply");
    if (LostRecorder()) return;
    ShowNotice(kRawNoReplyText);
    return;
  }
  LogActivity(what + ": replied");
  m_host.SetItemText(IDC_RAW_REPLY, UpToFirstZero(reply, sizeof reply));
}

}  // namespace dorvane
