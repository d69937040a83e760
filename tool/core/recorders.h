// SPDX-License-Identifier: Apache-2.0
// The recorders attached through adb, as the dialog offers and checks them:
// what "adb devices" lists (serial and state), how an entry of the chooser
// reads, and why a login cannot go ahead or why it failed.
#ifndef DORVANE_CORE_RECORDERS_H_
#define DORVANE_CORE_RECORDERS_H_

#include <optional>
#include <string>
#include <vector>

#include "tool/core/host.h"

namespace dorvane {

// The adb program: the "adb" folder beside the tool, "adb.exe" on Windows.
std::string BridgeToolPath(const std::string& programDir, char separator);

// Its arguments for the listing: "-l" adds each device's transport id, which
// adb gives anew to a recorder that was unplugged and plugged in again. How
// long the listing may take (a cold adb first starts its server, which takes
// a few seconds), and how long a watching one may, which runs while the
// dialog waits for nothing.
constexpr char kListDevicesArgument[] = "devices";
constexpr char kLongListingArgument[] = "-l";
constexpr int kListingTimeoutMs = 15000;
constexpr int kWatchListingTimeoutMs = 3000;

// While adb settles after its server started, or while a recorder is still
// being connected, the dialog lists again at this pace, for at most this
// long, as "adb wait-for-device" waits.
constexpr int kSettlePeriodMs = 250;
constexpr long long kSettleLimitMs = 5000;
// After adb started its server, the listing counts once it has not changed
// for this long.
constexpr long long kSettleStillMs = 1000;
// Afterwards it watches the listing at this pace, so a recorder that goes
// is noticed within 2 seconds while adb answers at once; an adb that does
// not answer is asked at the quiet pace until it does.
constexpr int kWatchPeriodMs = 1500;
constexpr int kQuietWatchPeriodMs = 10000;

// How long the photo copy may take.
constexpr int kUploadTimeoutMs = 120000;

// A login that fails no sooner than this waited for the recorder's answer
// in vain: the library's reply wait. A refusal comes back well within it.
constexpr long long kReplyWaitMs = 5000;

struct Recorder {
  std::string serial;
  std::string state;        // adb's word: "device", "offline", "unauthorized", ...; "" when not known
  std::string transportId;  // adb's transport_id, "" when not listed
};
bool operator==(const Recorder& a, const Recorder& b);

// The recorders of "adb devices" output, in its order.
std::vector<Recorder> ParseRecorders(const std::string& adbOutput);

// The recorder of that serial, or nullptr.
const Recorder* FindRecorder(const std::vector<Recorder>& recorders, const std::string& serial);

// Why a login stops before it is tried, or why it failed.
enum class LoginCause {
  kNoAdb,           // the adb program is missing or does not start
  kNoRecorder,      // adb lists none (or not the chosen one)
  kChooseRecorder,  // several are listed and none is chosen
  kUnauthorized,    // the recorder has not allowed USB debugging yet
  kOffline,         // the recorder is listed but not usable (offline, or another state)
  kChosenGone,      // the recorder the user chose is not listed
  kNoAnswer,        // it was reached but did not answer the login
  kRefused,         // its answer refused the password
};

// One run of "adb devices".
enum class ListingResult {
  kListed,   // adb ran: recorders holds what it listed
  kNoAdb,    // adb did not start
  kUnknown,  // adb started but gave no listing in time: nothing is known
};
struct Listing {
  ListingResult result = ListingResult::kUnknown;
  std::vector<Recorder> recorders;
  bool serverStarted = false;  // this run started adb's server: its first listings may be partial
};
Listing ListingFrom(const ProgramRun& run);

// True while the listing may still change by itself: nothing was learnt, or
// a recorder is still being connected or authorized.
bool Unsettled(const Listing& listing);

// What a login does after listing the recorders.
struct LoginPlan {
  std::optional<LoginCause> stop;  // set: the login is not tried
  std::string serial;              // the recorder to select ("" for none)
};

// chosen: the user's choice ("" for none). canSelect: the library selects a
// recorder by serial (not the early build). A single recorder is taken
// when nothing was chosen; a chosen one that is not listed is never
// replaced by another.
LoginPlan PlanLogin(const Listing& listing, const std::string& chosen, bool canSelect);

// Why a tried login to serial failed, from how long it took and from the
// listing made after it: past the reply wait the recorder did not answer;
// sooner, a recorder still listed and ready answered, and refused the
// password; one that is no longer listed ready was lost on the way.
LoginCause CauseOfFailedLogin(long long elapsedMs, const Listing& after, const std::string& serial);

// The message key of a cause.
const char* MessageKeyOf(LoginCause cause);

// True when the recorder of serial ("" with no selection: any recorder) is
// still listed in a usable state, with the transport it had when it was
// logged into (transportId "" when that is not known).
bool StillAttached(const Listing& listing, const std::string& serial, const std::string& transportId = "");

// adb's own words from a failed run: the last line it wrote on standard
// error (or, without one, on standard output), trimmed.
std::string AdbWords(const ProgramRun& run);

}  // namespace dorvane

#endif  // DORVANE_CORE_RECORDERS_H_
