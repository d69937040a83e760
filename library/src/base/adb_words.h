// SPDX-License-Identifier: Apache-2.0
// What adb's own words say went wrong. adb names the cause of a refused
// command on its standard error ("error: device unauthorized.") and in the
// server's FAIL answers ("device 'R9' not found"); the words are the same
// in both, so one reading serves the program and the server protocol.
#ifndef VELKOR_BASE_ADB_WORDS_H_
#define VELKOR_BASE_ADB_WORDS_H_

#include <string>

#include "base/status.h"

namespace velkor {

// The cause adb's text names: kUnauthorized, kOffline, kSeveralDevices or
// kNoDevice; otherwise fallback.
Cause CauseOfAdbWords(const std::string& text, Cause fallback);

// What adb says on its standard error when the command it runs had to
// start the server first: the server then finds the devices over its first
// second or two, so its first listings may lack some.
constexpr char kAdbServerStartingMark[] = "daemon not running";

// adb's output cut to what a person reads: the lines joined by "; ",
// blanks and a leading "adb: " or "error: " trimmed, at most 300 bytes.
std::string TrimAdbWords(const std::string& text);

}  // namespace velkor

#endif  // VELKOR_BASE_ADB_WORDS_H_
