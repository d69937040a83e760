// SPDX-License-Identifier: Apache-2.0
// A request a user sends to recorders as it is ("velkorctl send"), judged
// before any recorder is touched: one JSON object, no password in it (the
// run's password is filled in, so it never has to be typed on a command
// line), record fields within what the record holds, and whether its
// method changes the recorder, so that such a request is claimed and
// audited like every other change.
#ifndef VELKOR_FLEET_RAW_REQUEST_H_
#define VELKOR_FLEET_RAW_REQUEST_H_

#include <json/value.h>

#include <string>

#include "base/status.h"

namespace velkor::fleet {

struct RawRequest {
  Json::Value root;    // the object as given
  std::string method;  // "(none)" when it names none
  bool changesRecorder = false;
};

// kInvalidArgument, naming the problem, for a text that is not one JSON
// object, a request that carries its own password, or a record field
// (WriteZFYInfo) longer than the record holds.
Result<RawRequest> ParseRawRequest(const std::string& text);

// The request's text with the password in its data ("oldpwd" too for a
// password change that leaves it out), compact and on one line.
std::string WithPassword(const RawRequest& request, const std::string& password);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_RAW_REQUEST_H_
