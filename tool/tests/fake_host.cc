// SPDX-License-Identifier: Apache-2.0
#include "fake_host.h"

#include <memory>
#include <utility>

#include "tool/core/control_ids.h"
#include "tool/core/dialog_layout.h"
#include "tool/profile/simpleini_profile.h"

namespace dorvane::testing {
namespace {

// Stands in for the window and the system around the dialog core, keeping controls, boxes, claims
// and program runs in memory for tests to inspect. The core calls it to show and ask things, while
// tests play the user through Type, Click and the Pick methods, which call back into the dialog.
// Those callbacks need the dialog pointer to be set and are skipped while it is null. The log
// keeps the order of operations across controls and boxes, and profile values go to real files.
bool IsEditBox(int id) {
  // An id outside the layout is no edit box. The read-only kinds count as well, so setting their
  // text also notifies the dialog.
  const ControlLayout* control = FindControl(id);
  return control != nullptr &&
         (control->kind == ControlKind::kEdit || control->kind == ControlKind::kPasswordEdit ||
          control->kind == ControlKind::kReadOnlyEdit || control->kind == ControlKind::kMultiLineReadOnly);
}

// The controls that only report (the connected recorder, the status line,
// the activity log): texts[] holds them; the operation log leaves them out,
// so it shows the order of what the user is asked and told.
bool IsReportOnly(int id) { return id == IDC_CONNECTED || id == IDC_STATUS || id == IDC_LOG; }

// A hold on a serial of FakeHost::held, which it leaves when it goes.
class FakeHold : public RecorderHold {
 public:
  // Keeps a reference to the host's set, so the host must outlive each hold it gave out.
  FakeHold(std::multiset<std::string>& held, std::string serial) : held_(held), serial_(std::move(serial)) {
    held_.insert(serial_);
  }
  // Erasing by iterator removes one entry; erasing by value would also drop other holds on the
  // same serial.
  ~FakeHold() override { held_.erase(held_.find(serial_)); }
  // A copy would erase an entry it never inserted.
  FakeHold(const FakeHold&) = delete;
  FakeHold& operator=(const FakeHold&) = delete;

 private:
  std::multiset<std::string>& held_;
  const std::string serial_;
};

}  // namespace

FakeHost::FakeHost(const std::string& programDir) : programPath(programDir + "/dorvane"), caption(kDialogCaption) {
  // Each control starts with its layout text, as a freshly opened dialog would.
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) texts[kDialogLayout[i].id] = kDialogLayout[i].text;
}

// Putting an id in absent takes a control away from the dialog, even though the layout still has
// it.
bool FakeHost::Exists(int id) const { return absent.count(id) == 0 && FindControl(id) != nullptr; }

void FakeHost::SetCaption(const std::string& text) {
  caption = text;
  log.push_back("caption:" + text);
}

std::string FakeHost::GetItemText(int id) { return Exists(id) ? texts[id] : std::string(); }

void FakeHost::SetItemText(int id, const std::string& text) {
  if (!Exists(id)) return;
  // Stored before the notification below, so a handler that reads the control back sees the new
  // text.
  texts[id] = text;
  if (!IsReportOnly(id)) log.push_back("text:" + std::to_string(id) + ":" + text);
  if (dialog != nullptr && IsEditBox(id)) dialog->OnEditChange(id);
}

// Recorded even for controls that do not exist, unlike text changes.
void FakeHost::EnableItem(int id, bool enable) {
  enabled[id] = enable;
  log.push_back("enable:" + std::to_string(id) + ":" + (enable ? "1" : "0"));
}

void FakeHost::ShowItem(int id, bool shown) {
  if (shown) {
    hiddenItems.erase(id);
  } else {
    hiddenItems.insert(id);
  }
}

void FakeHost::AddComboItem(int id, const std::string& text) {
  if (id == IDC_LANGUAGE) comboItems.push_back(text);
  if (id == IDC_RECORDER) recorderItems.push_back(text);
}

void FakeHost::ClearCombo(int id) {
  // Clearing the list also clears the selection, since an old index would name no item.
  if (id == IDC_LANGUAGE) comboItems.clear(), comboSelection = -1;
  if (id == IDC_RECORDER) recorderItems.clear(), recorderSelection = -1;
}

void FakeHost::SetComboSelection(int id, int index) {
  // Like CB_SETCURSEL: an index that names no item selects none.
  if (id == IDC_LANGUAGE) comboSelection = index >= 0 && index < static_cast<int>(comboItems.size()) ? index : -1;
  if (id == IDC_RECORDER) {
    // With two items, 1 is kept, while 2 and -1 both become -1. Setting a selection here does not
    // notify the dialog; only the Pick methods do.
    recorderSelection = index >= 0 && index < static_cast<int>(recorderItems.size()) ? index : -1;
  }
}

int FakeHost::GetComboSelection(int id) {
  if (id == IDC_LANGUAGE) return comboSelection;
  if (id == IDC_RECORDER) return recorderSelection;
  return -1;
}

ProgramRun FakeHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                int /*timeoutMs*/) {
  std::vector<std::string> run{program};
  run.insert(run.end(), arguments.begin(), arguments.end());
  runs.push_back(run);
  // Kept in step with runs: entry n tells which recorders were held when run n started.
  heldAtRuns.push_back(held);
  for (const std::string& argument : arguments) {
    // A copy gets its own result and takes nothing from the adbRuns queue, so tests can script
    // listings and copies apart.
    if (argument == "push") return pushRun;
  }
  // Once the scripted results are used up, or if there were none, every further run gets adbRun.
  if (adbRuns.empty()) return adbRun;
  ProgramRun next = adbRuns.front();
  adbRuns.pop_front();
  return next;
}

void FakeHost::OpenFleetBoard(const std::string& configPath, int language, const std::string& password) {
  boardOpenings.push_back({configPath, language, password});
}

ClaimOutcome FakeHost::ClaimRecorder(const std::string& serial) {
  // Noted before the outcome is chosen, so refused claims are listed too.
  claims.push_back(serial);
  ClaimOutcome outcome;
  // A forced failure comes before a holder elsewhere, and leaves the holder unset.
  if (claimFailure) {
    outcome.status = *claimFailure;
  } else if (const auto holder = claimedElsewhere.find(serial); holder != claimedElsewhere.end()) {
    outcome.status = velkor::Status::Failure(velkor::Cause::kRecorderBusy, serial + " is claimed");
    outcome.holder = holder->second;
  } else {
    // Does not look at held first: a serial claimed twice is simply held twice.
    outcome.hold = std::make_unique<FakeHold>(held, serial);
  }
  return outcome;
}

std::string FakeHost::AnsiToUtf8(const std::string& text) {
  if (codePage != CodePage::kGbk) return text;
  // The code page 936 characters the tests type, and ASCII.
  static const std::map<std::string, std::string> kGbkToUtf8 = {
      {"\xD5\xC5", "\xE5\xBC\xA0"}, {"\xC8\xFD", "\xE4\xB8\x89"}, {"\xC4\xD0", "\xE7\x94\xB7"}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // Looks up two bytes at a time and skips the lookup for a lone last byte. For D5 C5 followed
    // by "A", the pair becomes its three UTF-8 bytes and "A" is copied as it is; unlisted bytes
    // also pass through unchanged.
    const auto it = i + 1 < text.size() ? kGbkToUtf8.find(text.substr(i, 2)) : kGbkToUtf8.end();
    if (it != kGbkToUtf8.end()) {
      out += it->second;
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

CheckState FakeHost::GetCheck(int id) {
  if (!Exists(id)) return CheckState::kUnchecked;
  auto it = checks.find(id);
  return it == checks.end() ? CheckState::kUnchecked : it->second;
}

void FakeHost::SetCaretToEnd(int id) {
  if (IsReportOnly(id)) return;
  carets.push_back(id);
  log.push_back("caret:" + std::to_string(id));
}

void FakeHost::AppendSystemMenuItem(unsigned commandId, const std::string& text) {
  menuItems.emplace_back(commandId, text);
}

void FakeHost::ShowAboutBox() {
  ++aboutBoxes;
  log.push_back("about");
}

void FakeHost::ShowMessageBox(const std::string& text, const std::string& boxCaption) {
  boxes.push_back({text, boxCaption});
  log.push_back("box:" + boxCaption + "|" + text);
  // Runs after the box is recorded, so a test's callback can look at it or act while the box
  // counts as open.
  if (onBox) onBox();
}

std::optional<std::string> FakeHost::OpenFileDialog(const std::vector<FileFilter>& filters) {
  // Recorded before the choice is taken, so a cancelled dialog is seen too.
  fileDialogs.push_back(filters);
  if (fileChoices.empty()) return std::nullopt;
  std::optional<std::string> choice = fileChoices.front();
  fileChoices.pop_front();
  return choice;
}

std::string FakeHost::ReadProfileValue(const std::string& section, const std::string& key,
                                       const std::string& defaultValue, const std::string& path) {
  return profile::ReadValue(section, key, defaultValue, path);
}

bool FakeHost::WriteProfileValue(const std::string& section, const std::string& key, const std::string& value,
                                 const std::string& path) {
  // Counts and logs attempts, so a write that fails is included.
  ++profileWrites;
  log.push_back("write:" + section + "/" + key + "=" + value);
  return profile::WriteValue(section, key, value, path);
}

void FakeHost::Type(int id, const std::string& text) {
  // Unlike SetItemText, this neither logs nor checks that the control exists.
  texts[id] = text;
  if (dialog != nullptr && IsEditBox(id)) dialog->OnEditChange(id);
}

void FakeHost::PickLanguage(int index) {
  // The index is stored unchecked, and before the call, since the handler can ask for the
  // selection.
  comboSelection = index;
  if (dialog != nullptr) dialog->OnSelChange(IDC_LANGUAGE);
}

void FakeHost::PickRecorder(int index) {
  recorderSelection = index;
  if (dialog != nullptr) dialog->OnSelChange(IDC_RECORDER);
}

void FakeHost::Click(int id) {
  // Clicks go through even when the button is disabled; a test that cares asks IsEnabled.
  if (dialog != nullptr) dialog->OnClicked(id);
}

std::vector<std::string> FakeHost::BoxTexts() const {
  std::vector<std::string> out;
  for (const Box& box : boxes) out.push_back(box.text);
  return out;
}

bool FakeHost::IsEnabled(int id) const {
  auto it = enabled.find(id);
  // A control that was never enabled or disabled counts as enabled.
  return it == enabled.end() || it->second;
}

void FakeHost::ClearLog() {
  // Leaves runs, claims, texts and checks alone; tests clear runs themselves where it matters.
  log.clear();
  boxes.clear();
  carets.clear();
}

}  // namespace dorvane::testing
