// SPDX-License-Identifier: Apache-2.0
#include "options.h"

#include <CLI/CLI.hpp>

namespace velkorctl {
namespace {

// A count of 0 or more; CLI11's own range check names a bound of 1.8e308.
std::string CheckCount(std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6) {
    return "a count of 0 or more";
  }
  return "";
}

// Seconds from 0 to a day.
std::string CheckSeconds(std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5 ||
      std::stoi(text) > 86400) {
    return "a number of seconds from 0 to 86400";
  }
  return "";
}

}  // namespace

void AddCommonOptions(CLI::App& app, Options& options) {
  // One value per -s; a second recorder takes a second -s, so a command's
  // name after "-s SERIAL" is never read as a serial.
  app.add_option("-s,--serial", options.serials, "A recorder by its adb serial (repeatable)")->allow_extra_args(false);
  app.add_flag("--all", options.all, "Every attached recorder");
  app.add_flag("--json", options.json, "One JSON object per recorder per line");
  app.add_option("--jobs", options.jobs, "Recorders worked on at once (default: all)")
      ->check(CLI::Validator(CheckCount, "COUNT"));
  app.add_option("--adb", options.adb, "The adb program (default: adb beside velkorctl, else on PATH)");
  app.add_option("--password-file", options.passwordFile, "Read the password from the file's first line");
  app.add_option("--audit", options.auditFile, "The audit database (default: in the user's data folder)");
  app.add_option("--wait", options.waitSeconds,
                 "Seconds to wait for a recorder another run is configuring (default: 30)")
      ->check(CLI::Validator(CheckSeconds, "SECONDS"));
}

}  // namespace velkorctl
