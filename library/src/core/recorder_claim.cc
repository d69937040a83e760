// SPDX-License-Identifier: Apache-2.0
#include "core/recorder_claim.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace velkor {
namespace {

// A '%' is not kept, so one in a serial is itself escaped and cannot be mistaken for the start of
// an escape.
bool KeptInFileName(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// The note another holder left: "velkorctl, pid 4242". The lock is held
// while the note is read, so it may be caught half written: then it is
// whatever was there.
std::string HolderOf(const std::string& path) {
  // The path is UTF-8: a Windows user's folder may be named in Chinese.
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string note = text.str();
  while (!note.empty() && (note.back() == '\n' || note.back() == '\r')) note.pop_back();
  return note;
}

// Whole seconds are shown as such and anything else stays exact: 30000 gives "30 s", 1500 gives
// "1500 ms".
std::string Seconds(std::chrono::milliseconds wait) {
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  if (whole * 1000 == wait.count()) return std::to_string(whole) + " s";
  return std::to_string(wait.count()) + " ms";
}

}  // namespace

std::string ClaimFileName(const std::string& serial) {
  std::string name;
  for (unsigned char c : serial) {
    if (KeptInFileName(c)) {
      name += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      name += escaped;
    }
  }
  // "." and ".." name folders, not files.
  if (name.empty() || name == "." || name == "..") name = "%" + name;
  // "usb:1-2" becomes "claim-usb%3A1-2.lock" and an empty serial "claim-%.lock". The loop puts two
  // hex digits after each '%', so the names made by the guard above match no other serial's.
  return "claim-" + name + ".lock";
}

Result<RecorderClaim> ClaimRecorder(platform::Env& env, const ClaimRequest& request) {
  Result<std::string> folder = env.RuntimeFolder();
  if (!folder.ok()) return folder.status().Within("claiming " + request.serial);
  const std::string path = folder.value() + env.PathSeparator() + ClaimFileName(request.serial);
  const std::string note = request.program + ", pid " + std::to_string(env.ProcessId());
  const auto deadline = env.SteadyNow() + request.wait;
  bool told = false;
  for (;;) {
    // An error ends the claim at once; a null lock means another holder has it, and only that
    // leads to waiting.
    Result<std::unique_ptr<platform::FileLock>> lock = env.TryLockFile(path, note);
    if (!lock.ok()) return lock.status().Within("claiming " + request.serial);
    if (lock.value() != nullptr) return std::move(lock).value();
    std::string holder = HolderOf(path);
    // Checked after the try, so a zero wait still gets one attempt. With a wait of 250 ms and
    // instant calls, the tries fall at 0, 100, 200 and 300 ms, and the last one gives up.
    if (env.SteadyNow() >= deadline) {
      return Status::Failure(Cause::kRecorderBusy,
                             request.serial + " is being configured by another run" +
                                 (holder.empty() ? "" : " (" + holder + ")") + ": gave up after " +
                                 Seconds(request.wait) + ", nothing done");
    }
    if (!told && request.onWaiting) request.onWaiting(holder);
    told = true;
    env.SleepFor(kClaimPoll);
    // Asked only after a pause, so a claim that is free at the first try is taken even when the
    // run is already stopped.
    if (request.stopped && request.stopped()) {
      return Status::Failure(Cause::kCancelled, "the run was stopped while " + request.serial + " was claimed elsewhere");
    }
  }
}

}  // namespace velkor
