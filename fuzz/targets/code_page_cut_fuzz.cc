// SPDX-License-Identifier: Apache-2.0
// The tool's walk over texts in the ANSI code page and the cut that keeps a
// record box within its field, for each code page.
#include "tool/core/code_page.h"
#include "tool/core/edit_limit.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::fuzz::FuzzInput input(data, size);
  size_t limit = input.TakeByte();
  std::string text = input.TakeRest();
  for (auto codePage : {dorvane::CodePage::kSingleByte, dorvane::CodePage::kUtf8, dorvane::CodePage::kGbk}) {
    size_t pos = 0;
    while (pos < text.size()) {
      size_t length = dorvane::CharLengthAt(codePage, text, pos);
      velkor::fuzz::Require(length >= 1 && pos + length <= text.size());
      pos += length;
    }
    std::string cut = dorvane::CutToLimit(text, limit, codePage);
    velkor::fuzz::Require(cut.size() <= limit && text.compare(0, cut.size(), cut) == 0);
  }
  return 0;
}
