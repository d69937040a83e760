// SPDX-License-Identifier: Apache-2.0
// Reading and checking a roster: the CSV file that says which user and unit
// each recorder is given. A pure function over the file's bytes, so that the
// whole roster is judged before any recorder is touched.
#ifndef VELKOR_FLEET_ROSTER_H_
#define VELKOR_FLEET_ROSTER_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/record_fields.h"

namespace velkor::fleet {

constexpr char kRosterHeader[] = "serial,user_no,user_name,unit_no,unit_name";

struct RosterEntry {
  Record record;
  int line = 0;  // where the row stands in the file, 1-based
};

struct RosterProblem {
  int line = 0;
  int column = 0;  // 1-based byte column; 0 when the problem is the whole file
  std::string what;
};

struct Roster {
  std::vector<RosterEntry> entries;
  std::vector<RosterProblem> problems;  // empty when the roster may be used
};

// Parses a roster: UTF-8 (a leading byte order mark is skipped), LF or CR LF
// line ends, the header line first, then one row of five fields per line;
// fields may be quoted with '"' ("" inside a quoted field is one quote).
// Blank lines are skipped. Every problem is collected, not only the first.
Roster ParseRoster(std::string_view bytes);

// "FILE:LINE:COLUMN: WHAT" (without the column when it is 0).
std::string DescribeProblem(const std::string& fileName, const RosterProblem& problem);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_ROSTER_H_
