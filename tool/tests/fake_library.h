// SPDX-License-Identifier: Apache-2.0
// A stand-in for velkor behind the function table: scripted results,
// recorded calls. One instance at a time is the library that the table's
// functions reach.
#ifndef DORVANE_TESTS_FAKE_LIBRARY_H_
#define DORVANE_TESTS_FAKE_LIBRARY_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tool/core/library_api.h"

namespace dorvane::testing {

class FakeLibrary {
 public:
  FakeLibrary();
  ~FakeLibrary();
  FakeLibrary(const FakeLibrary&) = delete;
  FakeLibrary& operator=(const FakeLibrary&) = delete;

  LibraryApi Api() const;

  // What a recorder operation returns: its truth value and the result code
  // it stores.
  struct Outcome {
    bool ok;
    std::uint16_t retCode;
  };
  Outcome init{true, 1}, idCode{true, 1}, getInfo{true, 1}, writeInfo{true, 1}, sync{true, 5}, msdc{true, 7},
      resolution{true, 1}, battery{true, 1};
  std::string idCodeText = "ZFY-0001";
  ZFYInfo record{};                              // what GetZFYInfo delivers
  std::int32_t width = 1920, height = 1080;      // left in the out-variables, success or not
  std::int32_t level = 85;
  std::optional<std::int32_t> sendResult;        // nothing: the count
  std::deque<std::optional<std::string>> replies;  // RecvMsg, in turn; nothing or none left: no reply
  // ZFY_Connect's result: 0 as the early build (no selection), 1 as the
  // others. The serials ZFY_Devices lists.
  unsigned char connectResult = 0;
  std::vector<std::string> listed;
  // Init_Device advances *clock by this much (the time the login takes).
  long long initDurationMs = 0;
  long long* clock = nullptr;

  // One call: the function's name and the password it was given ("" if
  // none; ZFY_Connect's serial).
  struct Call {
    std::string function;
    std::string password;
  };
  std::vector<Call> calls;
  // Runs at each call, as it begins (after it is recorded in calls).
  std::function<void(const Call&)> onCall;
  std::vector<std::string> sent;          // SendMsg's bytes, count as given
  ZFYInfo written{};                      // the record WriteZFYInfo got
  std::int32_t devicesCountOnEntry = -1;
  bool devicesBufferZeroed = false;

  // Records a call and runs onCall: every function of the table begins so.
  void Record(const Call& call);

  std::vector<std::string> Functions() const;
  int CountOf(const std::string& function) const;

  static FakeLibrary* current;
};

}  // namespace dorvane::testing

#endif  // DORVANE_TESTS_FAKE_LIBRARY_H_
