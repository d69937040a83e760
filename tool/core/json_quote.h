// SPDX-License-Identifier: Apache-2.0
// The JSON string form of a byte text, for the requests the tool writes
// itself ("updatepwd", "FaceInfo").
#ifndef DORVANE_CORE_JSON_QUOTE_H_
#define DORVANE_CORE_JSON_QUOTE_H_

#include <string>

namespace dorvane {

// A quotation mark, then the text with each '"' written as \", each '\' as
// \\ and each byte below 32 as \u00XX (lower-case hex), then a closing
// quotation mark. Every other byte is copied unchanged, the bytes of
// multi-byte characters included: the text is neither checked nor converted.
// A trail byte 0x5C of a double-byte character is escaped like any
// reverse solidus; a JSON reader turns it back into the same byte.
std::string JsonQuote(const std::string& text);

}  // namespace dorvane

#endif  // DORVANE_CORE_JSON_QUOTE_H_
