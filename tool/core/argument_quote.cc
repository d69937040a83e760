// SPDX-License-Identifier: Apache-2.0
#include "tool/core/argument_quote.h"

namespace dorvane {

std::string QuoteArgument(const std::string& argument, CodePage codePage) {
  std::string out = "\"";
  // Backslashes are held back until the next character shows whether they must be doubled.
  std::size_t backslashes = 0;
  for (std::size_t pos = 0; pos < argument.size();) {
    const std::size_t length = CharLengthAt(codePage, argument, pos);
    const char c = argument[pos];
    if (length == 1 && c == '\\') {
      ++backslashes;
    } else if (length == 1 && c == '"') {
      // One backslash before a quotation mark gives 2 * 1 + 1 = 3, then the mark.
      out.append(2 * backslashes + 1, '\\');
      out += '"';
      backslashes = 0;
    } else {
      out.append(backslashes, '\\');
      out.append(argument, pos, length);
      backslashes = 0;
    }
    pos += length;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

std::string JoinArguments(const std::vector<std::string>& arguments, CodePage codePage) {
  std::string line;
  for (const std::string& argument : arguments) {
    // Even an empty first argument leaves two quotation marks in line, so the separating blank is
    // never missed.
    if (!line.empty()) line += ' ';
    line += QuoteArgument(argument, codePage);
  }
  return line;
}

}  // namespace dorvane
