#include "core/upload_line.h"

namespace dorvane {

std::string QuoteArgument(const std::string& argument, CodePage codePage) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (std::size_t pos = 0; pos < argument.size();) {
    const std::size_t length = CharLengthAt(codePage, argument, pos);
    const char c = argument[pos];
    if (length == 1 && c == '\\') {
      ++backslashes;
    } else if (length == 1 && c == '"') {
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

std::string PushLine(const std::string& localFile, const std::string& uploadDir, const std::string& fileName,
                     CodePage codePage) {
  return "push " + QuoteArgument(localFile, codePage) + " " + QuoteArgument(uploadDir + "/" + fileName, codePage);
}

}  // namespace dorvane
