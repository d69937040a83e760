// The recorders attached through adb, as the dialog offers and checks them:
// what "adb devices" lists (serial and state), how an entry of the chooser
// reads, and why a login cannot go ahead or why it failed.
#ifndef DORVANE_CORE_RECORDERS_H_
#define DORVANE_CORE_RECORDERS_H_

#include <optional>
#include <string>
#include <vector>

#include "core/host.h"

namespace dorvane {

// The adb program: the "adb" folder beside the tool, "adb.exe" on Windows.
std::string BridgeToolPath(const std::string& programDir, char separator);

// Its argument for the listing, and how long the listing may take (a cold
// adb first starts its server, which takes a few seconds).
constexpr char kListDevicesArgument[] = "devices";
constexpr int kListingTimeoutMs = 15000;

// A login that fails no sooner than this waited for the recorder's answer
// in vain: the library's reply wait. A refusal comes back well within it.
constexpr long long kReplyWaitMs = 5000;

struct Recorder {
  std::string serial;
  std::string state;  // adb's word: "device", "offline", "unauthorized", ...; "" when not known
};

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
};
Listing ListingFrom(const ProgramRun& run);

// What a login does after listing the recorders.
struct LoginPlan {
  std::optional<LoginCause> stop;  // set: the login is not tried
  std::string serial;              // the recorder to select ("" for none)
};

// chosen: the chooser's serial ("" for none). canSelect: the library
// selects a recorder by serial (not the early build). A single recorder is
// taken without being chosen.
LoginPlan PlanLogin(const Listing& listing, const std::string& chosen, bool canSelect);

// Why a tried login failed, from how long it took.
LoginCause CauseOfFailedLogin(long long elapsedMs);

// The message key of a cause.
const char* MessageKeyOf(LoginCause cause);

// True when the recorder of serial ("" with no selection: any recorder) is
// still listed in a usable state.
bool StillAttached(const Listing& listing, const std::string& serial);

}  // namespace dorvane

#endif  // DORVANE_CORE_RECORDERS_H_
