// SPDX-License-Identifier: Apache-2.0
// Dorvane on Linux: the application object runs the main dialog modally and
// ends when it closes.
//
// DORVANE_AUTOMATE runs a script of user actions on the dialog instead of a
// person (automation.h); the program's exit code is then 1 when a step
// could not be done, 2 when the script does not parse.
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <string>

#include "tool/core/library_api.h"
#include "tool/qt/automation.h"
#include "tool/qt/dialog_units.h"
#include "tool/qt/program_icon.h"
#include "tool/qt/qt_dialog_host.h"
#include "tool/qt/wait_cursor.h"

namespace {

// The tool's texts are UTF-8 on Linux (its own, Config.ini's, Qt's local
// 8-bit), and the library converts the recorder's names to the code set of
// the environment's locale. Under a locale of another code set (often
// plain "C") the names would arrive as something else, so the program's
// own environment gets a UTF-8 character type.
void UseUtf8CharacterType() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  std::string codeset = locale == static_cast<locale_t>(0) ? "" : ::nl_langinfo_l(CODESET, locale);
  if (locale != static_cast<locale_t>(0)) ::freelocale(locale);
  if (codeset == "UTF-8") return;
  const char* all = ::getenv("LC_ALL");
  ::setenv(all != nullptr && *all != '\0' ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1);
}

void Report(const QString& line) {
  QTextStream out(stdout);
  out << "Dorvane: " << line << Qt::endl;
}

}  // namespace

int main(int argc, char** argv) {
  UseUtf8CharacterType();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dorvane"));
  QApplication::setFont(dorvane::qt::DialogFont());
  QApplication::setWindowIcon(dorvane::qt::ProgramIcon());

  std::optional<std::vector<dorvane::qt::AutomationStep>> steps;
  if (const char* script = ::getenv("DORVANE_AUTOMATE"); script != nullptr && *script != '\0') {
    std::string error;
    steps = dorvane::qt::ParseAutomation(script, &error);
    if (!steps) {
      std::fprintf(stderr, "Dorvane: DORVANE_AUTOMATE: %s\n", error.c_str());
      return 2;
    }
  }

  const dorvane::LibraryApi library = dorvane::qt::WithWaitCursor(dorvane::RealLibrary());
  int exitCode = 0;
  {
    dorvane::qt::QtDialogHost dialog(library, dorvane::qt::ToAnsi(QCoreApplication::applicationFilePath()));
    dialog.Initialise();
    std::unique_ptr<dorvane::qt::Automation> automation;
    if (steps) automation = std::make_unique<dorvane::qt::Automation>(dialog, std::move(*steps), &Report);
    dialog.exec();  // the dialog's result is not used
    if (automation && automation->Failed()) exitCode = 1;
  }  // the dialog is destroyed here: the core releases the device
  return exitCode;
}
