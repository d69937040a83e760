// SPDX-License-Identifier: Apache-2.0
#include "base/changing_methods.h"

#include <algorithm>
#include <iterator>

#include "base/json_parse.h"

namespace velkor {
namespace {

// Tells whether a request would change the recorder: MethodOfRequest takes the method name out of
// the JSON text, and MethodChangesRecorder looks for it in this list by exact, case-sensitive
// comparison.
constexpr const char* kChangingMethods[] = {"WriteZFYInfo", "SyncDevTime", "SetMSDC", "updatepwd", "FaceInfo"};

}  // namespace

bool MethodChangesRecorder(const std::string& method) {
  return std::find(std::begin(kChangingMethods), std::end(kChangingMethods), method) != std::end(kChangingMethods);
}

std::string MethodOfRequest(const std::string& text) {
  std::optional<Json::Value> root = ParseJson(text);
  // The isObject test has to come before the lookup, because JsonCpp does not accept a string key
  // on an array or a number.
  if (!root || !root->isObject() || !(*root)["method"].isString()) return "";
  return (*root)["method"].asString();
}

}  // namespace velkor
