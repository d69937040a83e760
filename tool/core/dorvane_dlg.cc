// SPDX-License-Identifier: Apache-2.0
#include "tool/core/dorvane_dlg.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "base/changing_methods.h"
#include "base/clock_text.h"
#include "tool/core/control_ids.h"
#include "tool/core/edit_limit.h"
#include "tool/core/json_quote.h"
#include "tool/core/json_text.h"
#include "tool/core/message_format.h"
#include "tool/core/tool_requests.h"

namespace dorvane {
namespace {

// Room for 50 entries of 32 bytes; the library fills at most 32.
constexpr std::size_t kDeviceListSize = 1600;
constexpr std::size_t kIdCodeSize = 64;
constexpr std::size_t kReplySize = 1024;

// ZFY_Connect's first argument, which the library does not read.
constexpr std::int32_t kUnusedConnectArgument = 0;
// The dialog's controls of the recorder chooser, hidden when the library
// cannot select a recorder.
constexpr int kChooserIds[] = {IDC_RECORDER_LABEL, IDC_RECORDER, IDC_REFRESH_RECORDERS};
// What belongs to one recorder's session, emptied when it ends (a logout, a
// lost recorder, another recorder chosen): the values read from it, the
// face information meant for it, the console's last reply and the status.
constexpr int kSessionBoxIds[] = {
    IDC_DEVICE_ID,       IDC_UNIT_NAME,         IDC_UNIT_NO,          IDC_USER_NAME,      IDC_USER_NO,
    IDC_RESOLUTION,      IDC_BATTERY,           IDC_ID_CODE,          IDC_FACE_NAME,      IDC_FACE_SEX,
    IDC_FACE_BIRTHDAY,   IDC_FACE_ID_CARD,      IDC_FACE_NATIVE_PLACE, IDC_FACE_TELEPHONE, IDC_FACE_ID_CARD_ADDR,
    IDC_FACE_LIVE_ADDR,  IDC_FACE_EDUCATION,    IDC_FACE_REMARK,      IDC_RAW_REPLY,      IDC_STATUS,
};
// The record's boxes with their labels, for the log line of a write.
constexpr std::pair<int, int> kRecordBoxes[] = {
    {IDC_DEVICE_ID_LABEL, IDC_DEVICE_ID}, {IDC_USER_NAME_LABEL, IDC_USER_NAME}, {IDC_USER_NO_LABEL, IDC_USER_NO},
    {IDC_UNIT_NAME_LABEL, IDC_UNIT_NAME}, {IDC_UNIT_NO_LABEL, IDC_UNIT_NO},
};
// The photo upload's time limit in seconds, as the user is told it.
constexpr int kUploadTimeoutSeconds = kUploadTimeoutMs / 1000;

// Counts a core call under way for as long as it lives, so a timer tick
// that a modal box lets through waits for the next one.
class BusyScope {
 public:
  explicit BusyScope(int& depth) : m_depth(depth) { ++m_depth; }
  ~BusyScope() { --m_depth; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int& m_depth;
};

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
  BusyScope busy(m_nBusy);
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
  m_arrStatusTexts[0] = ReadProfile(kSectionStatus, kKeyChinese, "");
  m_arrStatusTexts[1] = ReadProfile(kSectionStatus, kKeyEnglish, "");
  m_arrLogTexts[0] = ReadProfile(kSectionLogText, kKeyChinese, "");
  m_arrLogTexts[1] = ReadProfile(kSectionLogText, kKeyEnglish, "");

  ApplyLanguageTexts(m_nLanguage);

  for (const char* item : kLanguageItems) m_host.AddComboItem(IDC_LANGUAGE, item);
  const bool listed = m_nLanguage >= 1 && m_nLanguage <= kLanguageItemCount;
  m_host.SetComboSelection(IDC_LANGUAGE, listed ? m_nLanguage - 1 : -1);

  m_log = std::make_unique<ActivityLog>(m_host.UserDataDirectory(), style.separator, LineEnd());
  ShowLogPath();

  // The early build selects nothing: its ZFY_Connect answers 0. An empty
  // serial clears a selection, so asking changes nothing.
  m_bCanSelect = m_library.ZFY_Connect(kUnusedConnectArgument, "") != 0;
  for (int id : kChooserIds) m_host.ShowItem(id, m_bCanSelect);

  // The tool's own listing comes first: only it can tell that adb had to
  // start its server, whose first listings may miss recorders.
  const Listing listing = ListRecorders();
  // The library's listing at start, whose result the dialog does not use.
  std::vector<char> list(kDeviceListSize, '\0');
  char* listPointer = list.data();
  std::int32_t count = 0;
  m_library.ZFY_Devices(&count, &listPointer);

  if (listing.serverStarted || Unsettled(listing)) {
    m_bSettling = true;
    m_bColdStart = listing.serverStarted;
    m_llSettleStart = m_llStableSince = m_host.MonotonicMilliseconds();
    m_vecSettling = listing.recorders;
    SetStatus(MessageText(message::kAdbWaiting), StatusKind::kOther);
    m_host.SetTimer(kSettlePeriodMs);
  } else {
    ShowListing(listing);
    Watch(kWatchPeriodMs);
  }

  SetCommandState(CommandState::LoggedOut);
  return true;
}

bool CDorvaneDlg::OnSysCommand(unsigned nID, std::intptr_t /*lParam*/) {
  if ((nID & 0xFFF0u) != IDM_ABOUTBOX) return false;
  m_host.ShowAboutBox();
  return true;
}

void CDorvaneDlg::OnDestroy() {
  m_host.SetTimer(0);
  m_library.Release_Device();
}

void CDorvaneDlg::OnTimer() {
  // A tick that a modal box of a command lets through would run in the
  // middle of that command.
  if (m_nBusy > 0) return;
  BusyScope busy(m_nBusy);
  // While settling, no listing may outlast the settling's bound.
  const long long settleLeft = kSettleLimitMs - (m_host.MonotonicMilliseconds() - m_llSettleStart);
  const int timeoutMs = m_bSettling ? static_cast<int>(std::max<long long>(kSettlePeriodMs, std::min<long long>(
                                          kWatchListingTimeoutMs, settleLeft)))
                                    : kWatchListingTimeoutMs;
  const Listing listing = ListRecorders(timeoutMs);
  if (m_bSettling) {
    SettleTick(listing);
  } else {
    WatchTick(listing);
  }
}

void CDorvaneDlg::SettleTick(const Listing& listing) {
  const long long now = m_host.MonotonicMilliseconds();
  if (!(listing.recorders == m_vecSettling)) {
    m_vecSettling = listing.recorders;
    m_llStableSince = now;
  }
  // A server that has just started finds its recorders one by one: the
  // listing counts once it has held still for a while.
  const bool still = !m_bColdStart || now - m_llStableSince >= kSettleStillMs;
  const bool settled = listing.result == ListingResult::kListed && !Unsettled(listing) && still;
  if (!settled && now - m_llSettleStart < kSettleLimitMs) return;
  m_bSettling = false;
  SetStatus("", StatusKind::kNone);
  ShowListing(listing);
  Watch(kWatchPeriodMs);
}

void CDorvaneDlg::WatchTick(const Listing& listing) {
  // An adb that does not answer is asked less often, so a hanging adb does
  // not hold the window every period; the first answer restores the pace.
  const int period = listing.result == ListingResult::kListed ? kWatchPeriodMs : kQuietWatchPeriodMs;
  if (period != m_nWatchPeriod) {
    m_nWatchPeriod = period;
    m_host.SetTimer(period);
  }
  if (listing.result != ListingResult::kListed) return;  // nothing learnt
  if (m_bLoggedIn && !StillAttached(listing, m_strConnectedSerial, m_strConnectedTransport)) {
    if (m_bStorageMode) {
      // In U-disk mode the recorder leaves adb by design: the session ends
      // without a word of loss.
      LogActivity(LogText(logtext::kLogout, {{"serial", ShownSerial()}}));
      EndSession();
    } else {
      OnRecorderLost();
    }
  }
  TakeListing(listing);
}

// ---------------------------------------------------------------------------
// Recorders

std::string CDorvaneDlg::LineEnd() const { return m_host.PathSeparator() == '\\' ? "\r\n" : "\n"; }

Listing CDorvaneDlg::ListRecorders(int timeoutMs) {
  const ProgramRun run = m_host.RunProgram(BridgeToolPath(m_strProgramDir, m_host.PathSeparator()),
                                           {kListDevicesArgument, kLongListingArgument}, timeoutMs);
  return ListingFrom(run);
}

void CDorvaneDlg::OnFleetBoard() {
  m_host.OpenFleetBoard(m_strConfigPath, m_nLanguage, m_host.GetItemText(IDC_PASSWORD));
}

void CDorvaneDlg::OnRefreshRecorders() {
  const Listing listing = ListRecorders();
  if (listing.result == ListingResult::kNoAdb) {
    ShowMessage(message::kNoAdb);
    return;
  }
  ShowListing(listing);
}

void CDorvaneDlg::ShowListing(const Listing& listing) {
  // Without an answer from adb nothing was listed: say why, not "0".
  if (listing.result == ListingResult::kNoAdb) {
    SetStatus(MessageText(message::kNoAdb), StatusKind::kOther);
    return;
  }
  if (listing.result == ListingResult::kUnknown) {
    SetStatus(MessageText(message::kAdbTooLong, {{"seconds", std::to_string(kListingTimeoutMs / 1000)}}),
              StatusKind::kOther);
    return;
  }
  TakeListing(listing);
  if (!m_bCanSelect) return;
  LogActivity(LogText(logtext::kListed, {{"count", std::to_string(m_vecRecorders.size())}}));
  // Several: the chooser in the panel must be seen before a login.
  if (m_vecRecorders.size() > 1) m_host.ShowPanel();
}

void CDorvaneDlg::TakeListing(const Listing& listing) {
  if (listing.result != ListingResult::kListed) return;
  const bool changed = !(listing.recorders == m_vecRecorders);
  m_vecRecorders = listing.recorders;
  if (m_bCanSelect) {
    // One recorder is taken without asking, but only when the user has
    // chosen none: a chosen recorder that is gone is never replaced.
    const bool taken = m_strChosenSerial.empty() && m_vecRecorders.size() == 1;
    if (taken) m_strChosenSerial = m_vecRecorders.front().serial;
    // Refilled only when something changed, so a list the user has open
    // is not pulled from under the pointer every period.
    if (changed || taken) FillChooser();
  }
  if (m_bLoggedIn) return;
  const Recorder* lost = FindRecorder(m_vecRecorders, m_strLostSerial);
  if (lost != nullptr && lost->state == "device") {
    LogActivity(LogText(logtext::kBack, {{"serial", m_strLostSerial}}));
    SetStatus(MessageText(message::kBack, {{"serial", m_strLostSerial}}), StatusKind::kBack);
    m_strLostSerial.clear();
    return;
  }
  if (!m_bCanSelect || !m_strLostSerial.empty() || m_strChosenSerial.empty()) return;
  const bool chosenListed = FindRecorder(m_vecRecorders, m_strChosenSerial) != nullptr;
  if (!chosenListed) {
    SetStatus(MessageText(message::kChosenGone, {{"serial", m_strChosenSerial}}), StatusKind::kChosenGone);
  } else if (m_eStatus == StatusKind::kChosenGone) {
    SetStatus("", StatusKind::kNone);
  }
}

void CDorvaneDlg::Watch(int periodMs) {
  m_nWatchPeriod = periodMs;
  m_host.SetTimer(periodMs);
}

void CDorvaneDlg::SetStatus(const std::string& text, StatusKind kind) {
  m_host.SetItemText(IDC_STATUS, text);
  m_eStatus = kind;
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
  const std::string serial = m_vecRecorders[index].serial;
  // Logged in, the chosen recorder is the one connected: choosing it again
  // changes nothing.
  if (serial == m_strChosenSerial) return;
  // The open session belongs to the recorder chosen before: it ends, so no
  // command goes to a recorder other than the one shown as chosen.
  if (m_bLoggedIn) {
    LogActivity(LogText(logtext::kLogout, {{"serial", ShownSerial()}}));
    EndSession();
  }
  m_strChosenSerial = serial;
  m_strLostSerial.clear();
  SetStatus("", StatusKind::kNone);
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

std::string CDorvaneDlg::ShownSerial() const {
  if (!m_strConnectedSerial.empty()) return m_strConnectedSerial;
  if (!m_strChosenSerial.empty()) return m_strChosenSerial;
  return m_vecRecorders.size() == 1 ? m_vecRecorders.front().serial : std::string();
}

bool CDorvaneDlg::LostRecorder() {
  if (!m_bLoggedIn) return false;
  const Listing listing = ListRecorders();
  if (StillAttached(listing, m_strConnectedSerial, m_strConnectedTransport)) return false;
  const std::string serial = ShownSerial();
  OnRecorderLost();
  TakeListing(listing);
  ShowMessage(message::kLost, {{"serial", serial}});
  return true;
}

void CDorvaneDlg::OnRecorderLost() {
  const std::string serial = ShownSerial();
  EndSession();
  m_strLostSerial = serial;
  LogActivity(LogText(logtext::kLost, {{"serial", serial}}));
  SetStatus(MessageText(message::kLost, {{"serial", serial}}), StatusKind::kLost);
}

void CDorvaneDlg::EndSession() {
  m_library.Release_Device();
  m_bLoggedIn = false;
  m_strConnectedTransport.clear();
  m_strUploadDir.clear();
  m_bStorageMode = false;
  SetCommandState(CommandState::LoggedOut);
  for (int id : kSessionBoxIds) m_host.SetItemText(id, "");
  m_eStatus = StatusKind::kNone;
  SetConnected("");
}

std::unique_ptr<RecorderHold> CDorvaneDlg::ClaimForWrite(const std::string& what) {
  const std::string serial = ShownSerial();
  std::string cause;
  if (serial.empty()) {
    // A claim names its recorder: a write to one not known could meet
    // velkorctl's on the same recorder.
    cause = MessageText(message::kClaimNoSerial);
  } else {
    ClaimOutcome claim = m_host.ClaimRecorder(serial);
    if (claim.hold) return std::move(claim.hold);
    if (claim.status.cause() == velkor::Cause::kRecorderBusy) {
      // A holder caught writing its note has none yet.
      const std::string holder = claim.holder.empty() ? "?" : claim.holder;
      cause = MessageText(message::kClaimBusy, {{"serial", serial}, {"holder", holder}});
    } else {
      cause = MessageText(message::kClaimFailed, {{"serial", serial}, {"cause", claim.status.message()}});
    }
  }
  LogActivity(LogText(logtext::kNotClaimed, {{"what", what}, {"cause", cause}}));
  if (!cause.empty()) m_host.ShowMessageBox(cause, "");
  return nullptr;
}

bool CDorvaneDlg::CommandFailed(const std::string& what, std::uint16_t retCode) {
  LogActivity(LogText(logtext::kFailed, {{"what", what}, {"code", std::to_string(retCode)}}));
  return LostRecorder();
}

void CDorvaneDlg::LogActivity(const std::string& text) {
  if (!m_log) return;
  m_log->Add(text);
  m_host.SetItemText(IDC_LOG, m_log->PaneText());
  m_host.SetCaretToEnd(IDC_LOG);
}

std::string CDorvaneDlg::LogText(const char* key, std::initializer_list<Field> fields) {
  const std::string templ = MoreMember(m_arrLogTexts, m_nLanguage, key).value_or(key);
  return FillFields(templ, fields);
}

std::string CDorvaneDlg::MessageText(const char* key, std::initializer_list<Field> fields) {
  return FillFields(LookupMessage(key, false), fields);
}

void CDorvaneDlg::ShowMessage(const char* key, std::initializer_list<Field> fields) {
  const std::string text = MessageText(key, fields);
  if (!text.empty()) m_host.ShowMessageBox(text, "");
}

void CDorvaneDlg::ShowLogPath() {
  if (!m_log || m_log->FilePath().empty()) return;
  const std::optional<std::string> templ = MoreMember(m_arrStatusTexts, m_nLanguage, message::kLogFile);
  m_host.SetItemToolTip(IDC_LOG, FillFields(templ.value_or("{path}"), {{"path", m_log->FilePath()}}));
}

// ---------------------------------------------------------------------------
// The message map

bool CDorvaneDlg::OnClicked(int id) {
  BusyScope busy(m_nBusy);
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
    case IDC_FLEET_BOARD: OnFleetBoard(); return true;
    default: return false;
  }
}

bool CDorvaneDlg::OnEditChange(int id) {
  BusyScope busy(m_nBusy);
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
  BusyScope busy(m_nBusy);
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
  ShowLogPath();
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
    if (result.empty()) result = MoreMember(m_arrStatusTexts, m_nLanguage, key).value_or(std::string());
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
  const Listing listing = ListRecorders();
  TakeListing(listing);
  const LoginPlan plan = PlanLogin(listing, m_strChosenSerial, m_bCanSelect);
  if (plan.stop) {
    const std::string cause = MessageText(MessageKeyOf(*plan.stop), {{"serial", m_strChosenSerial}});
    LogActivity(LogText(logtext::kLoginFailed, {{"serial", ShownSerial()}, {"cause", cause}}));
    if (!cause.empty()) m_host.ShowMessageBox(cause, "");
    return;
  }
  if (!plan.serial.empty()) m_library.ZFY_Connect(kUnusedConnectArgument, plan.serial.c_str());
  const Recorder* target = !plan.serial.empty()              ? FindRecorder(listing.recorders, plan.serial)
                           : listing.recorders.size() == 1 ? &listing.recorders.front()
                                                           : nullptr;
  const std::string shown = target != nullptr ? target->serial : plan.serial;
  std::uint16_t retCode = 0;
  const long long start = m_host.MonotonicMilliseconds();
  if (m_library.Init_Device(password->c_str(), &retCode) != 0) {
    m_bLoggedIn = true;
    m_strLostSerial.clear();
    m_strConnectedTransport = target != nullptr ? target->transportId : std::string();
    SetStatus("", StatusKind::kNone);
    LogActivity(LogText(logtext::kLoginOk, {{"serial", shown}}));
    LookupMessage(message::kLoginSucceeded, true);
    SetCommandState(CommandState::LoggedIn);
    // The recorder logged into, also where the library selects nothing (the
    // early build): it is the one watched, and the one a photo goes to.
    SetConnected(shown);
  } else {
    const long long elapsed = m_host.MonotonicMilliseconds() - start;
    const Listing after = ListRecorders();
    const LoginCause cause = CauseOfFailedLogin(elapsed, after, shown);
    TakeListing(after);
    const std::string text = MessageText(MessageKeyOf(cause), {{"serial", shown}});
    LogActivity(LogText(logtext::kLoginFailed, {{"serial", shown}, {"cause", text}}));
    if (!text.empty()) m_host.ShowMessageBox(text, "");
  }
}

void CDorvaneDlg::OnLogout() {
  const std::string serial = ShownSerial();
  EndSession();
  LogActivity(LogText(logtext::kLogout, {{"serial", serial}}));
}

void CDorvaneDlg::OnIdCode() {
  char idCode[kIdCodeSize] = {};
  std::uint16_t retCode = 0;
  const std::string what = LogText(logtext::kIdCode);
  if (m_library.GetIDCode(idCode, &retCode) != 0) {
    LogActivity(LogText(logtext::kDone, {{"what", what}}));
    m_host.SetItemText(IDC_ID_CODE, UpToFirstZero(idCode, sizeof idCode));
  } else {
    m_host.SetItemText(IDC_ID_CODE, "");
    if (CommandFailed(what, retCode)) return;
    m_host.ShowMessageBox(FormatWithOneInteger(kIdCodeErrorFormat, retCode), "");
  }
}

void CDorvaneDlg::OnTimeSync() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  std::uint16_t retCode = 0;
  // The recorder keeps its clock in its own zone; what it was set to is
  // told in that zone, so the user can compare it with the recorder.
  const std::string time = velkor::ClockText(m_host.UtcSeconds());
  const std::string what = LogText(logtext::kClock, {{"time", time}});
  std::unique_ptr<RecorderHold> hold = ClaimForWrite(what);
  if (!hold) return;
  const bool synced = m_library.SyncDevTime(password->c_str(), &retCode) != 0;
  hold.reset();
  if (synced) {
    LogActivity(LogText(logtext::kDone, {{"what", what}}));
    const std::string done = LookupMessage(message::kSyncSucceeded, false);
    const std::string set = MessageText(message::kClockSet, {{"time", time}});
    if (!done.empty()) m_host.ShowMessageBox(set.empty() ? done : done + LineEnd() + set, "");
  } else {
    if (CommandFailed(what, retCode)) return;
    ShowCodeMessage(message::kSyncError, retCode);
  }
}

void CDorvaneDlg::OnStorageMode() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  std::uint16_t retCode = 0;
  const std::string what = LogText(logtext::kMsdc);
  std::unique_ptr<RecorderHold> hold = ClaimForWrite(what);
  if (!hold) return;
  const bool switched = m_library.SetMSDC(password->c_str(), &retCode) != 0;
  hold.reset();
  if (switched) {
    LogActivity(LogText(logtext::kDone, {{"what", what}}));
    SetCommandState(CommandState::StorageMode);
    m_bStorageMode = true;
    LookupMessage(message::kMsdcSucceeded, true);
  } else {
    if (CommandFailed(what, retCode)) return;
    ShowCodeMessage(message::kMsdcError, retCode);
  }
}

void CDorvaneDlg::OnResolution() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t retCode = 0;
  const std::string what = LogText(logtext::kResolution);
  if (m_library.ReadDeviceResolution(&width, &height, password->c_str(), &retCode) == 0) {
    // What the out-variables hold was not read: the box shows nothing.
    m_host.SetItemText(IDC_RESOLUTION, "");
    if (CommandFailed(what, retCode)) return;
    ShowCodeMessage(message::kResolutionError, retCode);
    return;
  }
  LogActivity(LogText(logtext::kDone, {{"what", what}}));
  m_host.SetItemText(IDC_RESOLUTION, std::to_string(width) + " x " + std::to_string(height));
}

void CDorvaneDlg::OnBattery() {
  const auto password = PasswordOrComplain();
  if (!password) return;
  std::int32_t level = 0;
  std::uint16_t retCode = 0;
  const std::string what = LogText(logtext::kBattery);
  if (m_library.ReadDeviceBatteryDumpEnergy(&level, password->c_str(), &retCode) == 0) {
    m_host.SetItemText(IDC_BATTERY, "");
    if (CommandFailed(what, retCode)) return;
    ShowCodeMessage(message::kBatteryError, retCode);
    return;
  }
  LogActivity(LogText(logtext::kDone, {{"what", what}}));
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
  const std::string what = LogText(logtext::kGetInfo);
  if (m_library.GetZFYInfo(&record, password->c_str(), &retCode) == 0) {
    if (CommandFailed(what, retCode)) return;
    ShowCodeMessage(message::kGetInfoError, retCode);
    return;
  }
  LogActivity(LogText(logtext::kDone, {{"what", what}}));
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

  // The log names every field written, with its label of the language shown.
  std::string fields;
  for (const auto& [label, box] : kRecordBoxes) {
    if (!fields.empty()) fields += ", ";
    fields += m_host.GetItemText(label) + m_host.GetItemText(box);
  }
  const std::string what = LogText(logtext::kSetInfo, {{"fields", fields}});
  std::uint16_t retCode = 0;
  std::unique_ptr<RecorderHold> hold = ClaimForWrite(what);
  if (!hold) return;
  const bool written = m_library.WriteZFYInfo(&record, password->c_str(), &retCode) != 0;
  hold.reset();
  if (written) {
    LogActivity(LogText(logtext::kDone, {{"what", what}}));
    LookupMessage(message::kSetInfoSucceeded, true);
  } else {
    if (CommandFailed(what, retCode)) return;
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
  const std::string what = LogText(logtext::kPassword);
  const ToUtf8 toUtf8 = [this](const std::string& text) { return m_host.AnsiToUtf8(text); };
  const std::string line = UpdatePasswordRequest(oldPassword, newPassword, toUtf8);
  // Held for the request and its reply, which tells whether it was taken.
  std::unique_ptr<RecorderHold> hold = ClaimForWrite(what);
  if (!hold) return;
  const bool sent = m_library.VELKOR_API_SendMsg(line.data(), static_cast<std::int32_t>(line.size())) > 0;
  char reply[kReplySize] = {};
  const bool answered = sent && m_library.VELKOR_API_RecvMsg(reply) > 0;
  hold.reset();
  if (!sent) {
    LogActivity(LogText(logtext::kNotSent, {{"what", what}}));
    if (LostRecorder()) return;
    LookupMessage(message::kSendError, true);
    return;
  }
  if (!answered) {
    LogActivity(LogText(logtext::kNoReply, {{"what", what}}));
    if (LostRecorder()) return;
    LookupMessage(message::kSendTimeout, true);
    return;
  }
  const bool accepted = IsAcceptedReply(UpToFirstZero(reply, sizeof reply));
  LogActivity(LogText(accepted ? logtext::kDone : logtext::kRefused, {{"what", what}}));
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
  const std::string what = LogText(logtext::kFace);
  std::unique_ptr<RecorderHold> hold = ClaimForWrite(what);
  if (!hold) return;
  const bool sent = m_library.VELKOR_API_SendMsg(line.data(), static_cast<std::int32_t>(line.size())) > 0;
  char reply[kReplySize] = {};
  const bool answered = sent && m_library.VELKOR_API_RecvMsg(reply) > 0;
  hold.reset();
  m_strUploadDir.clear();
  if (!sent) {
    LogActivity(LogText(logtext::kNotSent, {{"what", what}}));
    if (LostRecorder()) return;
    ShowNotice(kSendFaceInfoErrorText);
    return;
  }
  if (!answered) {
    LogActivity(LogText(logtext::kNoReply, {{"what", what}}));
    if (LostRecorder()) return;
    ShowNotice(kNoReplyText);
    return;
  }
  const std::string replyText = UpToFirstZero(reply, sizeof reply);
  const bool accepted = IsAcceptedReply(replyText);
  LogActivity(LogText(accepted ? logtext::kDone : logtext::kRefused, {{"what", what}}));
  // Said beside the command, where the user is looking, not in the recorder
  // panel.
  if (accepted) ShowMessage(message::kFaceSent, {{"serial", ShownSerial()}});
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
  // The tool runs the copy itself and waits for its end, so it can say
  // whether the photo arrived; with several recorders attached, adb needs
  // to be told which one (the one logged into).
  std::vector<std::string> arguments;
  if (!m_strConnectedSerial.empty()) arguments = {"-s", m_strConnectedSerial};
  arguments.insert(arguments.end(), {"push", *chosen, m_strUploadDir + "/" + fileName});
  const std::string what = LogText(logtext::kUpload, {{"file", fileName}});
  std::unique_ptr<RecorderHold> hold = ClaimForWrite(what);
  if (!hold) return;
  const ProgramRun run =
      m_host.RunProgram(BridgeToolPath(m_strProgramDir, m_host.PathSeparator()), arguments, kUploadTimeoutMs);
  hold.reset();
  if (run.outcome == RunOutcome::kExited && run.exitCode == 0) {
    LogActivity(LogText(logtext::kDone, {{"what", what}}));
    ShowMessage(message::kUploadDone, {{"file", fileName}, {"serial", ShownSerial()}});
    return;
  }
  std::string cause;
  switch (run.outcome) {
    case RunOutcome::kNotStarted: cause = MessageText(message::kAdbNoStart); break;
    case RunOutcome::kTimedOut:
      cause = MessageText(message::kAdbTooLong, {{"seconds", std::to_string(kUploadTimeoutSeconds)}});
      break;
    case RunOutcome::kExited:
      cause = AdbWords(run);
      if (cause.empty()) cause = MessageText(message::kAdbExit, {{"code", std::to_string(run.exitCode)}});
      break;
  }
  LogActivity(LogText(logtext::kNotDone, {{"what", what}, {"cause", cause}}));
  ShowMessage(message::kUploadFailed, {{"file", fileName}, {"cause", cause}});
}

void CDorvaneDlg::OnSendRaw() {
  const std::string text = m_host.GetItemText(IDC_RAW_REQUEST);
  if (text.empty()) {
    ShowNotice(kRawEmptyText);
    return;
  }
  // The request may hold a password: the log gets its size only.
  const std::string what = LogText(logtext::kRaw, {{"size", std::to_string(text.size())}});
  // A message that changes the recorder (its record, password, clock) is
  // sent under the recorder's claim like every write; a question is not.
  std::unique_ptr<RecorderHold> hold;
  if (velkor::MethodChangesRecorder(velkor::MethodOfRequest(text))) {
    hold = ClaimForWrite(what);
    if (!hold) return;
  }
  if (m_library.VELKOR_API_SendMsg(text.data(), static_cast<std::int32_t>(text.size())) <= 0) {
    hold.reset();
    LogActivity(LogText(logtext::kNotSent, {{"what", what}}));
    if (LostRecorder()) return;
    ShowNotice(kRawSendErrorText);
    return;
  }
  char reply[kReplySize] = {};
  const bool replied = m_library.VELKOR_API_RecvMsg(reply) > 0;
  hold.reset();
  if (!replied) {
    LogActivity(LogText(logtext::kNoReply, {{"what", what}}));
    if (LostRecorder()) return;
    ShowNotice(kRawNoReplyText);
    return;
  }
  LogActivity(LogText(logtext::kDone, {{"what", what}}));
  m_host.SetItemText(IDC_RAW_REPLY, UpToFirstZero(reply, sizeof reply));
}

}  // namespace dorvane
