// SPDX-License-Identifier: Apache-2.0
#include "tool/board/board_texts.h"

#include <iterator>
#include <optional>
#include <string_view>

#include "tool/core/json_text.h"

namespace dorvane::board {

using velkor::Cause;

// Turns keys, causes and failed statuses into the words the board shows. Load reads every section
// in both languages through the caller's reader and parses them into one map per language. Text,
// CauseText and FailureText then only search the map of the current language, so SetLanguage takes
// effect without another Load. Until Load has run, every lookup gives back its key.
const char* const kBoardSections[kBoardSectionCount] = {
    kSectionBoardText,    kSectionBoardState, kSectionBoardHistory,
    kSectionBoardMessage, kSectionBoardCause, kSectionBoardCauseMore,
};

// Lookup does not use this table, so a key left out of it still shows its text but is not covered
// by a check that walks the table. The causes' keys are not listed here; they come from CauseKey
// and CauseSection.
const BoardTextKey kBoardTextKeys[] = {
    {kSectionBoardText, text::kCaption},
    {kSectionBoardText, text::kColSerial},
    {kSectionBoardText, text::kColState},
    {kSectionBoardText, text::kColRecordSerial},
    {kSectionBoardText, text::kColIdCode},
    {kSectionBoardText, text::kColUserNo},
    {kSectionBoardText, text::kColUserName},
    {kSectionBoardText, text::kColUnitNo},
    {kSectionBoardText, text::kColUnitName},
    {kSectionBoardText, text::kColBattery},
    {kSectionBoardText, text::kColStorage},
    {kSectionBoardText, text::kColAction},
    {kSectionBoardText, text::kColReadiness},
    {kSectionBoardText, text::kColProgress},
    {kSectionBoardText, text::kAssign},
    {kSectionBoardText, text::kSyncClock},
    {kSectionBoardText, text::kUdisk},
    {kSectionBoardText, text::kRefresh},
    {kSectionBoardText, text::kCancel},
    {kSectionBoardText, text::kClearGone},
    {kSectionBoardText, text::kAllRows},
    {kSectionBoardText, text::kHistory},
    {kSectionBoardText, text::kExport},
    {kSectionBoardText, text::kFilesCsv},
    {kSectionBoardText, text::kFilesAll},
    {kSectionBoardState, text::kStateDevice},
    {kSectionBoardState, text::kStateOffline},
    {kSectionBoardState, text::kStateUnauthorized},
    {kSectionBoardState, text::kGone},
    {kSectionBoardState, text::kReady},
    {kSectionBoardState, text::kReading},
    {kSectionBoardState, text::kStorageNormal},
    {kSectionBoardState, text::kStorageUdisk},
    {kSectionBoardState, text::kJobAssign},
    {kSectionBoardState, text::kJobSync},
    {kSectionBoardState, text::kJobUdisk},
    {kSectionBoardState, text::kJobRefresh},
    {kSectionBoardState, text::kPhaseQueued},
    {kSectionBoardState, text::kPhaseReading},
    {kSectionBoardState, text::kPhaseWaiting},
    {kSectionBoardState, text::kPhaseWorking},
    {kSectionBoardState, text::kPhaseDone},
    {kSectionBoardState, text::kPhaseFailed},
    {kSectionBoardState, text::kPhaseCancelled},
    {kSectionBoardState, text::kActionFormat},
    {kSectionBoardState, text::kFailureFormat},
    {kSectionBoardHistory, text::kHistTime},
    {kSectionBoardHistory, text::kHistPc},
    {kSectionBoardHistory, text::kHistSerial},
    {kSectionBoardHistory, text::kHistOperation},
    {kSectionBoardHistory, text::kHistState},
    {kSectionBoardHistory, text::kHistUserNo},
    {kSectionBoardHistory, text::kHistUserName},
    {kSectionBoardHistory, text::kHistUnit},
    {kSectionBoardHistory, text::kHistResult},
    {kSectionBoardHistory, text::kHistSince},
    {kSectionBoardHistory, text::kHistUntil},
    {kSectionBoardHistory, text::kOpSend},
    {kSectionBoardHistory, text::kAuditStarted},
    {kSectionBoardMessage, text::kNoneChosen},
    {kSectionBoardMessage, text::kJobRunning},
    {kSectionBoardMessage, text::kRosterUnreadable},
    {kSectionBoardMessage, text::kRosterProblems},
    {kSectionBoardMessage, text::kRosterNotReached},
    {kSectionBoardMessage, text::kNotInRoster},
    {kSectionBoardMessage, text::kJobDone},
    {kSectionBoardMessage, text::kCancelling},
    {kSectionBoardMessage, text::kTracking},
    {kSectionBoardMessage, text::kTrackingTrouble},
    {kSectionBoardMessage, text::kNoAudit},
    {kSectionBoardMessage, text::kFleetSummary},
    {kSectionBoardMessage, text::kNotOpened},
    {kSectionBoardHistory, text::kHistoryNone},
    {kSectionBoardHistory, text::kHistoryFailed},
    {kSectionBoardHistory, text::kHistorySaved},
    {kSectionBoardHistory, text::kHistoryNotSaved},
};
// Counted here, where the array's size is known: the header declares it without a bound, so sizeof
// would not work there.
const std::size_t kBoardTextKeyCount = sizeof kBoardTextKeys / sizeof kBoardTextKeys[0];

// These strings are the names used in Config.ini, so changing one cuts the cause off from its text
// in both languages. They do not always follow the enumerator: kConnectionRefused is "no_service".
const char* CauseKey(Cause cause) {
  // No default: a cause added to the list without a key here is a compiler
  // warning, and the completeness test fails.
  switch (cause) {
    case Cause::kOk: return "ok";
    case Cause::kAdbMissing: return "adb_missing";
    case Cause::kAdbFailed: return "adb_failed";
    case Cause::kAdbCrashed: return "adb_crashed";
    case Cause::kTimedOut: return "timed_out";
    case Cause::kNoDevice: return "no_device";
    case Cause::kSeveralDevices: return "several_devices";
    case Cause::kUnauthorized: return "unauthorized";
    case Cause::kOffline: return "offline";
    case Cause::kForwardFailed: return "forward_failed";
    case Cause::kConnectionRefused: return "no_service";
    case Cause::kConnectionClosed: return "closed";
    case Cause::kConnectionReset: return "reset";
    case Cause::kNoReply: return "no_reply";
    case Cause::kRefusedByRecorder: return "refused";
    case Cause::kWrongPassword: return "wrong_password";
    case Cause::kNotUtf8: return "not_utf8";
    case Cause::kReplyMalformed: return "malformed";
    case Cause::kCancelled: return "cancelled";
    case Cause::kSystem: return "system";
    case Cause::kInvalidArgument: return "invalid";
    case Cause::kRecorderBusy: return "busy";
  }
  // Reached only by a value that matches no case above. It is then looked up like any other key.
  return "unknown";
}

// Depends on the order of the enumerators in Cause: those up to and including kConnectionReset
// belong to board_cause, later ones to board_cause_more. Moving an enumerator across that point
// moves its text to the other section.
const char* CauseSection(Cause cause) {
  // The causes of adb and the link in one value, the recorder's and the
  // rest in the other: together they would not fit one.
  return static_cast<int>(cause) <= static_cast<int>(Cause::kConnectionReset) ? kSectionBoardCause
                                                                               : kSectionBoardCauseMore;
}

void BoardTexts::Load(const ProfileReader& read) {
  // emplace below never overwrites, so without this a second Load would keep the old texts.
  for (auto& texts : texts_) texts.clear();
  // The order must match the language numbers, because Lookup reads slot language_ - 1: language 1
  // finds what was read under kKeyChinese in slot 0.
  const char* keys[] = {kKeyChinese, kKeyEnglish};
  for (std::size_t slot = 0; slot < std::size(keys); ++slot) {
    for (std::size_t section = 0; section < kBoardSectionCount; ++section) {
      std::string value = read(kBoardSections[section], keys[slot]);
      // An object cut before its closing brace is no longer valid JSON, so an overlong value can
      // cost the section all its texts, not just the last ones.
      if (value.size() > kProfileValueSize - 1) value.resize(kProfileValueSize - 1);
      // Parsed once here: a busy board looks texts up for every cell it
      // draws. A section that is not a JSON object adds nothing.
      const std::optional<Json::Value> root = ParseJson(value);
      // Only this section is skipped; the others still load.
      if (!root || !root->isObject()) continue;
      // All sections of a language share one map, so a key has one text whatever section it came
      // from. If "ready" stood in both board_state and board_cause, the one in board_state would
      // show.
      for (const std::string& key : root->getMemberNames()) {
        // The first section that holds a key has it, as the sections are
        // searched in order.
        if (std::optional<std::string> text = StringMember(*root, key.c_str())) texts_[slot].emplace(key, *text);
      }
    }
  }
}

std::string BoardTexts::Lookup(const char* key) const {
  // Guards the index below: language 0 would otherwise reach for slot -1.
  if (language_ < 1 || language_ > kLanguageSlots) return key;
  const auto& texts = texts_[language_ - 1];
  // The map's std::less<> compares a string_view with the stored keys directly, so no temporary
  // string is built for each lookup.
  const auto found = texts.find(std::string_view(key));
  return found != texts.end() ? found->second : key;
}

std::string BoardTexts::Text(const char* key, std::initializer_list<Field> fields) const {
  // A missing text is filled as well: FillFields then gets the key in its place.
  return FillFields(Lookup(key), fields);
}

// Goes straight to Lookup, so a brace in a cause's words is not treated as a field.
std::string BoardTexts::CauseText(Cause cause) const { return Lookup(CauseKey(cause)); }

std::string BoardTexts::FailureText(const velkor::Status& status,
                                    const std::function<std::string(const std::string&)>& toAnsi) const {
  if (status.ok()) return "";
  const std::string cause = CauseText(status.cause());
  // With no detail to add, the cause stands alone instead of going into a format with an empty
  // part.
  if (status.message().empty()) return cause;
  // Only the message needs toAnsi, as the texts from Config.ini are in the ANSI code page already.
  // For kOffline with "adb lists it as offline", {cause} takes the text of "offline" and {detail}
  // the converted message.
  return Text(text::kFailureFormat, {{"cause", cause}, {"detail", toAnsi(status.message())}});
}

// The words are copied in the language current at the call, so a list kept across SetLanguage
// still has the old ones.
std::vector<FileFilter> CsvFileFilters(const BoardTexts& texts) {
  // The descriptions name their patterns themselves, as Windows shows them;
  // the Qt host takes the patterns from the list, not from the words.
  return {{texts.Text(text::kFilesCsv), {"*.csv"}}, {texts.Text(text::kFilesAll), {"*.*"}}};
}

std::string NotOpenedText(const BoardTexts& texts, const velkor::Status& why,
                          const std::function<std::string(const std::string&)>& toAnsi) {
  // The whole result of FailureText, detail included, goes into the single {cause} field. An ok
  // status would leave that field empty.
  return texts.Text(text::kNotOpened, {{"cause", texts.FailureText(why, toAnsi)}});
}

}  // namespace dorvane::board
