// SPDX-License-Identifier: Apache-2.0
#include "fleet/raw_request.h"

#include <json/writer.h>

#include <algorithm>
#include <iterator>

#include "base/changing_methods.h"
#include "base/json_parse.h"
#include "base/record_fields.h"

namespace velkor::fleet {
namespace {

// Checks a user's JSON request and later writes it out with the password added. ParseRawRequest
// keeps the object, its method and whether that method changes a recorder, and returns through
// Invalid at the first problem. WithPassword relies on those checks: data is by then absent, null
// or an object, so members can be added to it.
Status Invalid(std::string why) { return Status::Failure(Cause::kInvalidArgument, std::move(why)); }

// Each record field the request gives, within its limit in bytes.
Status CheckRecordFields(const Json::Value& data) {
  for (const RecordField& field : RecordFields()) {
    if (!data.isMember(field.name)) continue;
    const Json::Value& value = data[field.name];
    if (!value.isString()) return Invalid(std::string(field.name) + " must be a text");
    const std::string text = value.asString();
    // Bytes count, not characters: three Chinese characters take 9 bytes in UTF-8 and would not
    // fit a limit of 8.
    if (text.size() > field.limit) {
      return Invalid(std::string(field.name) + " is " + std::to_string(text.size()) + " bytes; the record holds " +
                     std::to_string(field.limit));
    }
  }
  return Status::Ok();
}

}  // namespace

Result<RawRequest> ParseRawRequest(const std::string& text) {
  std::optional<Json::Value> parsed = ParseJson(text);
  if (!parsed || !parsed->isObject()) {
    return Invalid("send takes one JSON object, for example '{\"method\":\"GetIDCode\",\"seq\":1}'");
  }
  RawRequest request;
  request.root = *parsed;
  // Looked up through a const reference, because a non-const lookup would add null members to the
  // object that is kept.
  const Json::Value& root = request.root;
  const Json::Value& method = root["method"];
  request.method = method.isString() ? method.asString() : "(none)";
  request.changesRecorder = MethodChangesRecorder(request.method);
  const Json::Value& data = root["data"];
  if (!data.isNull() && !data.isObject()) return Invalid("the request's \"data\" must be an object");
  if (root.isMember("password") || (data.isObject() && data.isMember("password"))) {
    return Invalid("leave the password out of the request: velkorctl adds the one it was given");
  }
  if (request.method == "WriteZFYInfo" && data.isObject()) {
    if (Status fits = CheckRecordFields(data); !fits.ok()) return fits;
  }
  return request;
}

std::string WithPassword(const RawRequest& request, const std::string& password) {
  // Works on a copy, so the request itself never takes in the password and can serve for further
  // recorders.
  Json::Value root = request.root;
  Json::Value& data = root["data"];
  if (data.isNull()) data = Json::Value(Json::objectValue);
  data["password"] = password;
  // An oldpwd that the request gives is kept as it is.
  if (request.method == "updatepwd" && !data.isMember("oldpwd")) data["oldpwd"] = password;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, root);
}

}  // namespace velkor::fleet
