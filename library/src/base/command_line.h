// SPDX-License-Identifier: Apache-2.0
// Command lines by the Windows rules, so that an argument line means the
// same on every platform: the bridge tool gets one line, and on POSIX we
// split it here instead of handing it to a shell.
#ifndef VELKOR_BASE_COMMAND_LINE_H_
#define VELKOR_BASE_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace velkor {

// Splits a line into arguments: blanks and tabs separate outside quotes;
// 2N backslashes before a quote give N and the quote toggles quoting, 2N+1
// give N and a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& line);

// Quotes one argument so that SplitCommandLine (and the Windows runtime)
// give it back unchanged. Arguments without blanks or quotes stay as they are.
std::string QuoteArgument(const std::string& argument);

// Quotes each argument and joins them with single blanks.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

}  // namespace velkor

#endif  // VELKOR_BASE_COMMAND_LINE_H_
