// SPDX-License-Identifier: Apache-2.0
#include "base/json_parse.h"

#include <json/reader.h>

namespace velkor {

std::optional<Json::Value> ParseJson(const std::string& text) {
  try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The old reader's default mode is what the recorder's replies and the
    // stored texts have always been read with.
    Json::Reader reader;
#pragma GCC diagnostic pop
    Json::Value root;
    if (!reader.parse(text, root, false)) return std::nullopt;
    return root;
  } catch (...) {
    // The reader throws past its nesting limit; hostile text is a failed parse.
    return std::nullopt;
  }
}

}  // namespace velkor
