// The bridge tool's argument line of the photo upload.
#ifndef DORVANE_CORE_UPLOAD_LINE_H_
#define DORVANE_CORE_UPLOAD_LINE_H_

#include <string>

#include "core/code_page.h"

namespace dorvane {

// One argument in double quotes, by the Windows command-line rules (which the
// library also applies when it splits the line on POSIX): a run of
// backslashes before a quotation mark is doubled and gets one more, the mark
// itself is escaped, and a run at the end is doubled before the closing
// quotation mark. Blanks, tabs, '&' and the like stay inside the quotes, so
// the argument comes back whole and unchanged.
std::string QuoteArgument(const std::string& argument, CodePage codePage);

// "push", a blank, the quoted local file, a blank, the quoted device target
// (uploadDir, a slash, fileName). The line names no program: the library
// runs its own bridge tool with it.
std::string PushLine(const std::string& localFile, const std::string& uploadDir, const std::string& fileName,
                     CodePage codePage);

}  // namespace dorvane

#endif  // DORVANE_CORE_UPLOAD_LINE_H_
