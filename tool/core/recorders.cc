#include "core/recorders.h"

#include "core/device_listing.h"
#include "core/texts.h"

namespace dorvane {
namespace {

constexpr char kReadyState[] = "device";
constexpr char kUnauthorizedState[] = "unauthorized";
constexpr char kAuthorizingState[] = "authorizing";

bool Usable(const Recorder& recorder) { return recorder.state == kReadyState; }

// The cause that keeps a listed recorder from a login, if any.
std::optional<LoginCause> CauseOfState(const Recorder& recorder) {
  if (Usable(recorder)) return std::nullopt;
  if (recorder.state == kUnauthorizedState || recorder.state == kAuthorizingState) return LoginCause::kUnauthorized;
  return LoginCause::kOffline;
}

}  // namespace

std::string BridgeToolPath(const std::string& programDir, char separator) {
  const bool windows = separator == '\\';
  return programDir + separator + "adb" + separator + (windows ? "adb.exe" : "adb");
}

std::vector<Recorder> ParseRecorders(const std::string& adbOutput) {
  std::vector<Recorder> recorders;
  for (velkor::ListedDevice& device : velkor::ParseDeviceStates(adbOutput)) {
    recorders.push_back({std::move(device.serial), std::move(device.state)});
  }
  return recorders;
}

const Recorder* FindRecorder(const std::vector<Recorder>& recorders, const std::string& serial) {
  for (const Recorder& recorder : recorders) {
    if (recorder.serial == serial) return &recorder;
  }
  return nullptr;
}

Listing ListingFrom(const ProgramRun& run) {
  switch (run.outcome) {
    case RunOutcome::kNotStarted: return {ListingResult::kNoAdb, {}};
    case RunOutcome::kTimedOut: return {ListingResult::kUnknown, {}};
    case RunOutcome::kExited: break;
  }
  return {ListingResult::kListed, ParseRecorders(run.output)};
}

LoginPlan PlanLogin(const Listing& listing, const std::string& chosen, bool canSelect) {
  if (listing.result == ListingResult::kNoAdb) return {LoginCause::kNoAdb, ""};
  if (listing.result == ListingResult::kUnknown) return {std::nullopt, chosen};
  const std::vector<Recorder>& recorders = listing.recorders;
  if (recorders.empty()) return {LoginCause::kNoRecorder, ""};
  const Recorder* target = nullptr;
  if (canSelect && !chosen.empty()) {
    target = FindRecorder(recorders, chosen);
    if (target == nullptr) return {LoginCause::kNoRecorder, ""};
  } else if (recorders.size() == 1) {
    target = &recorders.front();
  } else {
    // Without a selection the library's plain adb lines fail with several
    // devices attached, whichever is meant.
    return {LoginCause::kChooseRecorder, ""};
  }
  if (const auto cause = CauseOfState(*target)) return {*cause, ""};
  return {std::nullopt, canSelect ? target->serial : std::string()};
}

LoginCause CauseOfFailedLogin(long long elapsedMs) {
  return elapsedMs >= kReplyWaitMs ? LoginCause::kNoAnswer : LoginCause::kRefused;
}

const char* MessageKeyOf(LoginCause cause) {
  switch (cause) {
    case LoginCause::kNoAdb: return message::kNoAdb;
    case LoginCause::kNoRecorder: return message::kNoRecorder;
    case LoginCause::kChooseRecorder: return message::kChooseRecorder;
    case LoginCause::kUnauthorized: return message::kUnauthorized;
    case LoginCause::kOffline: return message::kOffline;
    case LoginCause::kNoAnswer: return message::kNoAnswer;
    case LoginCause::kRefused: return message::kLoginError;
  }
  return message::kLoginError;
}

bool StillAttached(const Listing& listing, const std::string& serial) {
  if (listing.result != ListingResult::kListed) return true;  // nothing learnt: assume it is
  for (const Recorder& recorder : listing.recorders) {
    if ((serial.empty() || recorder.serial == serial) && Usable(recorder)) return true;
  }
  return false;
}

}  // namespace dorvane
