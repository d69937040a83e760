// SPDX-License-Identifier: Apache-2.0
#include "tool/core/message_format.h"

#include <cstdio>
#include <cstring>

namespace dorvane {
namespace {

// Format narrows the caller's int to one of these before printing, so "%hhd" with 300 prints 44;
// kLong widens it to long long.
enum class Length { kNone, kChar, kShort, kLong };

// The pieces of one conversion, kept as text so that Format can join them again. A failed parse
// may leave it half filled, so FormatWithOneInteger starts a new one for each '%' it tries.
struct Conversion {
  std::string flags;
  std::string width;
  std::string precision;  // with its '.', or empty
  Length length = Length::kNone;
  char type = 0;
  std::size_t end = 0;  // index just past the conversion character
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads at most three digits at pos; false when there are more.
bool ReadDigits(const std::string& text, std::size_t& pos, std::string& out) {
  std::size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  // On failure pos has moved but out has not. Finding no digits is a success, so a width may be
  // empty and a precision a lone '.'.
  if (pos - start > 3) return false;
  out += text.substr(start, pos - start);
  return true;
}

bool StartsWith(const std::string& text, std::size_t pos, const char* prefix) {
  return text.compare(pos, std::strlen(prefix), prefix) == 0;
}

// Parses an integer conversion whose '%' is at text[percent].
bool ParseIntegerConversion(const std::string& text, std::size_t percent, Conversion& out) {
  std::size_t pos = percent + 1;
  // strchr also finds the terminator of its list, so an embedded zero byte needs its own test,
  // here and at the conversion character.
  while (pos < text.size() && std::strchr("-+ #0", text[pos]) != nullptr && text[pos] != '\0') {
    out.flags += text[pos++];
  }
  if (!ReadDigits(text, pos, out.width)) return false;
  if (pos < text.size() && text[pos] == '.') {
    out.precision = ".";
    ++pos;
    if (!ReadDigits(text, pos, out.precision)) return false;
  }
  // The first match wins, so a longer modifier must stand before its own prefix: with "h" ahead of
  // "hh", "%hhd" would leave an 'h' where the type is expected and be rejected.
  static const struct {
    const char* text;
    Length length;
  } kLengths[] = {
      {"hh", Length::kChar}, {"h", Length::kShort}, {"ll", Length::kLong}, {"l", Length::kLong},
      {"j", Length::kLong},  {"z", Length::kLong},  {"t", Length::kLong},  {"L", Length::kLong},
      {"q", Length::kLong},  {"I64", Length::kLong}, {"I32", Length::kNone}, {"I", Length::kLong},
  };
  for (const auto& candidate : kLengths) {
    if (StartsWith(text, pos, candidate.text)) {
      out.length = candidate.length;
      pos += std::strlen(candidate.text);
      break;
    }
  }
  if (pos >= text.size() || std::strchr("diuoxX", text[pos]) == nullptr || text[pos] == '\0') return false;
  out.type = text[pos];
  out.end = pos + 1;
  return true;
}

// Converts value to the requested width, then prints it through "ll", so the argument matches the
// format whatever the modifier was. For -1, "%hhx" gives ff and "%x" gives ffffffff.
std::string Format(const Conversion& conversion, int value) {
  const bool isSigned = conversion.type == 'd' || conversion.type == 'i';
  // The format is made of checked pieces only: flags, at most three digits
  // of width and precision, and the conversion character.
  const std::string format = "%" + conversion.flags + conversion.width + conversion.precision + "ll" + conversion.type;
  long long signedValue = value;
  unsigned long long unsignedValue = static_cast<unsigned long long>(static_cast<long long>(value));
  switch (conversion.length) {
    case Length::kChar:
      signedValue = static_cast<signed char>(value);
      unsignedValue = static_cast<unsigned char>(value);
      break;
    case Length::kShort:
      signedValue = static_cast<short>(value);
      unsignedValue = static_cast<unsigned short>(value);
      break;
    case Length::kNone:
      unsignedValue = static_cast<unsigned int>(value);
      break;
    case Length::kLong:
      break;
  }
  // Width and precision reach 999 at most, so the longest result, about a thousand characters,
  // fits.
  char buffer[2 * 1000 + 64];
  int written = isSigned ? std::snprintf(buffer, sizeof buffer, format.c_str(), signedValue)
                         : std::snprintf(buffer, sizeof buffer, format.c_str(), unsignedValue);
  if (written < 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(written) < sizeof buffer ? written : sizeof buffer - 1);
}

}  // namespace

std::string FormatWithOneInteger(const std::string& templ, int value) {
  std::string out;
  bool filled = false;
  std::size_t pos = 0;
  while (pos < templ.size()) {
    const char c = templ[pos];
    if (c != '%') {
      out += c;
      ++pos;
      continue;
    }
    if (pos + 1 < templ.size() && templ[pos + 1] == '%') {
      out += '%';
      pos += 2;
      continue;
    }
    Conversion conversion;
    if (!filled && ParseIntegerConversion(templ, pos, conversion)) {
      out += Format(conversion, value);
      filled = true;
      pos = conversion.end;
      continue;
    }
    // Only the '%' is copied and scanning resumes right behind it, so a conversion inside a
    // rejected one is still found: "%5%d" with 7 gives "%57".
    out += '%';
    ++pos;
  }
  return out;
}

std::string FillFields(const std::string& templ, std::initializer_list<Field> fields) {
  std::string out;
  std::size_t pos = 0;
  while (pos < templ.size()) {
    const std::size_t open = templ.find('{', pos);
    if (open == std::string::npos) break;
    out.append(templ, pos, open - pos);
    const std::size_t close = templ.find('}', open + 1);
    const Field* match = nullptr;
    if (close != std::string::npos) {
      const std::string name = templ.substr(open + 1, close - open - 1);
      for (const Field& field : fields) {
        // The search goes on after a match, so the later of two fields with the same name wins.
        if (name == field.name) match = &field;
      }
    }
    if (match != nullptr) {
      out += match->value;
      pos = close + 1;
    } else {
      // Only the brace is copied, so a field that opens inside an unknown name is still filled:
      // "{a{b}" with b = 1 gives "{a1".
      out += '{';
      pos = open + 1;
    }
  }
  out.append(templ, pos, std::string::npos);
  return out;
}

}  // namespace dorvane
