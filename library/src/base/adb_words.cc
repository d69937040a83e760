// SPDX-License-Identifier: Apache-2.0
#include "base/adb_words.h"

#include <algorithm>
#include <cctype>

namespace velkor {
namespace {

// Reads adb's text in two ways: CauseOfAdbWords searches a lowercased copy for known phrases and
// picks a cause, while TrimAdbWords rebuilds the text line by line into one short line. Neither
// changes its input or keeps state, so the same text can go through both in either order.
constexpr size_t kMostWords = 300;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool Has(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

std::string Trimmed(const std::string& line) {
  size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = line.find_last_not_of(" \t\r");
  std::string text = line.substr(begin, end - begin + 1);
  // Each prefix is tried once, in this order, on what the one before left: "adb: error: closed"
  // loses "adb: ", then "error: ", and gives "closed".
  for (const char* prefix : {"adb: ", "error: ", "adb: error: "}) {
    std::string p(prefix);
    if (text.compare(0, p.size(), p) == 0) text.erase(0, p.size());
  }
  return text;
}

}  // namespace

Cause CauseOfAdbWords(const std::string& text, Cause fallback) {
  std::string words = Lower(text);
  // The first match wins, so the order of these tests matters: a text with both "unauthorized" and
  // "not found" gives kUnauthorized.
  if (Has(words, "unauthorized")) return Cause::kUnauthorized;
  if (Has(words, "offline")) return Cause::kOffline;
  if (Has(words, "more than one device") || Has(words, "more than one emulator")) return Cause::kSeveralDevices;
  if (Has(words, "not found") || Has(words, "no devices") || Has(words, "no emulators")) return Cause::kNoDevice;
  return fallback;
}

std::string TrimAdbWords(const std::string& text) {
  std::string joined;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trimmed(text.substr(start, end - start));
    if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
    start = end + 1;
  }
  if (joined.size() > kMostWords) {
    // Three bytes are kept for the dots. Stepping back over continuation bytes only shortens the
    // text, so the limit still holds.
    size_t cut = kMostWords - 3;
    // Never in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(joined[cut]) & 0xC0) == 0x80) --cut;
    joined = joined.substr(0, cut) + "...";
  }
  return joined;
}

}  // namespace velkor
