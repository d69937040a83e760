// SPDX-License-Identifier: Apache-2.0
#include "tool/core/recorders.h"

#include "base/adb_place.h"
#include "base/adb_words.h"
#include "base/device_listing.h"
#include "tool/core/texts.h"

namespace dorvane {
namespace {

constexpr char kReadyState[] = "device";
constexpr char kUnauthorizedState[] = "unauthorized";
constexpr char kAuthorizingState[] = "authorizing";
// adb's words on standard error when this run had to start its server.

std::string Trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// The first trim removes trailing line ends, so the newline found is the one before the last line
// with text; the second cleans that line. Blank text gives "".
std::string LastLine(const std::string& text) {
  const std::string trimmed = Trimmed(text);
  const std::size_t newline = trimmed.find_last_of('\n');
  return Trimmed(newline == std::string::npos ? trimmed : trimmed.substr(newline + 1));
}

bool Usable(const Recorder& recorder) { return recorder.state == kReadyState; }

// The cause that keeps a listed recorder from a login, if any.
std::optional<LoginCause> CauseOfState(const Recorder& recorder) {
  if (Usable(recorder)) return std::nullopt;
  if (recorder.state == kUnauthorizedState || recorder.state == kAuthorizingState) return LoginCause::kUnauthorized;
  return LoginCause::kOffline;
}

}  // namespace

std::string BridgeToolPath(const std::string& programDir, char separator) {
  return velkor::AdbPathBesideProgram(programDir, separator);
}

// The transport id counts too, so a recorder plugged in again under the same serial compares as
// different.
bool operator==(const Recorder& a, const Recorder& b) {
  return a.serial == b.serial && a.state == b.state && a.transportId == b.transportId;
}

std::vector<Recorder> ParseRecorders(const std::string& adbOutput) {
  std::vector<Recorder> recorders;
  for (velkor::ListedDevice& device : velkor::ParseDeviceStates(adbOutput)) {
    recorders.push_back({std::move(device.serial), std::move(device.state), std::move(device.transportId)});
  }
  return recorders;
}

// The pointer refers into the caller's vector and is good only while that vector lives unchanged.
// With duplicate serials the first entry is returned.
const Recorder* FindRecorder(const std::vector<Recorder>& recorders, const std::string& serial) {
  for (const Recorder& recorder : recorders) {
    if (recorder.serial == serial) return &recorder;
  }
  return nullptr;
}

// Keeps "adb could not say" apart from "adb listed none": a timeout or a nonzero exit gives
// kUnknown, while a clean run with no devices gives kListed and an empty vector. PlanLogin treats
// the two differently.
Listing ListingFrom(const ProgramRun& run) {
  switch (run.outcome) {
    case RunOutcome::kNotStarted: return {ListingResult::kNoAdb, {}};
    case RunOutcome::kTimedOut: return {ListingResult::kUnknown, {}};
    case RunOutcome::kExited: break;
  }
  // An adb that failed or crashed listed nothing: that is not "no recorder".
  if (run.exitCode != 0) return {ListingResult::kUnknown, {}};
  Listing listing{ListingResult::kListed, ParseRecorders(run.output)};
  listing.serverStarted = run.errorOutput.find(velkor::kAdbServerStartingMark) != std::string::npos;
  return listing;
}

// A kNoAdb listing holds no recorders and so counts as settled; listing again soon is not expected
// to help there.
bool Unsettled(const Listing& listing) {
  if (listing.result == ListingResult::kUnknown) return true;
  for (const Recorder& recorder : listing.recorders) {
    if (velkor::IsPassingState(recorder.state)) return true;
  }
  return false;
}

std::string AdbWords(const ProgramRun& run) {
  const std::string error = LastLine(run.errorOutput);
  return error.empty() ? LastLine(run.output) : error;
}

LoginPlan PlanLogin(const Listing& listing, const std::string& chosen, bool canSelect) {
  if (listing.result == ListingResult::kNoAdb) return {LoginCause::kNoAdb, ""};
  // Nothing is known against the login, so it goes ahead with the user's choice instead of being
  // stopped by a listing that failed.
  if (listing.result == ListingResult::kUnknown) return {std::nullopt, chosen};
  const std::vector<Recorder>& recorders = listing.recorders;
  if (recorders.empty()) return {LoginCause::kNoRecorder, ""};
  const Recorder* target = nullptr;
  // Without selection support the choice is ignored, and the login is planned only when exactly
  // one recorder is listed.
  if (canSelect && !chosen.empty()) {
    target = FindRecorder(recorders, chosen);
    if (target == nullptr) return {LoginCause::kChosenGone, ""};
  } else if (recorders.size() == 1) {
    target = &recorders.front();
  } else {
    // Without a selection the library's plain adb lines fail with several
    // devices attached, whichever is meant.
    return {LoginCause::kChooseRecorder, ""};
  }
  // Being listed is not enough: an unauthorized or offline target stops the login here, before it
  // is tried.
  if (const auto cause = CauseOfState(*target)) return {*cause, ""};
  return {std::nullopt, canSelect ? target->serial : std::string()};
}

LoginCause CauseOfFailedLogin(long long elapsedMs, const Listing& after, const std::string& serial) {
  // Elapsed time is tested first, so a login that took 5000 ms or more is kNoAnswer even if the
  // recorder has since disappeared from the listing.
  if (elapsedMs >= kReplyWaitMs) return LoginCause::kNoAnswer;
  // Without a usable listing there is no sign that the recorder was lost, so a quick failure
  // counts as a refusal.
  if (after.result != ListingResult::kListed) return LoginCause::kRefused;
  const Recorder* recorder = nullptr;
  if (!serial.empty()) {
    recorder = FindRecorder(after.recorders, serial);
  } else if (after.recorders.size() == 1) {
    recorder = &after.recorders.front();
  }
  // An empty listing means no recorder at all. If others are listed, the one logged into is
  // reported as gone; so is an empty serial with several listed, since none can be singled out.
  if (recorder == nullptr) return after.recorders.empty() ? LoginCause::kNoRecorder : LoginCause::kChosenGone;
  return CauseOfState(*recorder).value_or(LoginCause::kRefused);
}

// Has no default label, so compilers can warn when a new cause lacks a case. The last return
// serves only values outside the enumeration.
const char* MessageKeyOf(LoginCause cause) {
  switch (cause) {
    case LoginCause::kNoAdb: return message::kNoAdb;
    case LoginCause::kNoRecorder: return message::kNoRecorder;
    case LoginCause::kChooseRecorder: return message::kChooseRecorder;
    case LoginCause::kUnauthorized: return message::kUnauthorized;
    case LoginCause::kOffline: return message::kOffline;
    case LoginCause::kChosenGone: return message::kChosenGone;
    case LoginCause::kNoAnswer: return message::kNoAnswer;
    case LoginCause::kRefused: return message::kWrongPassword;
  }
  return message::kLoginError;
}

// Decides from the first usable entry that fits serial. An entry in another state is passed over,
// so a recorder that went offline counts as detached.
bool StillAttached(const Listing& listing, const std::string& serial, const std::string& transportId) {
  if (listing.result != ListingResult::kListed) return true;  // nothing learnt: assume it is
  for (const Recorder& recorder : listing.recorders) {
    if (!serial.empty() && recorder.serial != serial) continue;
    if (!Usable(recorder)) continue;
    // Plugged in again since the login: its forwarding and connection are gone.
    if (!serial.empty() && !transportId.empty() && !recorder.transportId.empty() &&
        recorder.transportId != transportId) {
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace dorvane
