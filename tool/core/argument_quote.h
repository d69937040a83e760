// SPDX-License-Identifier: Apache-2.0
// A program's command line on Windows, quoted in the ANSI code page: the
// program receives it converted to wide characters, in which a double-byte
// character is one character, so a trail byte 0x5C is no backslash there.
#ifndef DORVANE_CORE_ARGUMENT_QUOTE_H_
#define DORVANE_CORE_ARGUMENT_QUOTE_H_

#include <string>
#include <vector>

#include "tool/core/code_page.h"

namespace dorvane {

// One argument in double quotes, by the Windows command-line rules (which the
// library also applies when it splits the line on POSIX): a run of
// backslashes before a quotation mark is doubled and gets one more, the mark
// itself is escaped, and a run at the end is doubled before the closing
// quotation mark. Blanks, tabs, '&' and the like stay inside the quotes, so
// the argument comes back whole and unchanged.
std::string QuoteArgument(const std::string& argument, CodePage codePage);

// The program and its arguments as one command line, each argument quoted
// so that the C runtime and CommandLineToArgvW give it back whole.
std::string JoinArguments(const std::vector<std::string>& arguments, CodePage codePage);

}  // namespace dorvane

#endif  // DORVANE_CORE_ARGUMENT_QUOTE_H_
