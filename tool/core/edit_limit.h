// SPDX-License-Identifier: Apache-2.0
// The cut that keeps the text of a record box within its field.
#ifndef DORVANE_CORE_EDIT_LIMIT_H_
#define DORVANE_CORE_EDIT_LIMIT_H_

#include <cstddef>
#include <string>

#include "tool/core/code_page.h"

namespace dorvane {

// The longest prefix of text that is made of whole characters and is at
// most limit bytes long. A character that would cross the limit is dropped
// whole, never split: half of a double-byte character left at the end of a
// box would end up in the recorder's record.
std::string CutToLimit(const std::string& text, std::size_t limit, CodePage codePage);

}  // namespace dorvane

#endif  // DORVANE_CORE_EDIT_LIMIT_H_
