// SPDX-License-Identifier: Apache-2.0
// Reading and checking a roster: the CSV file that says which user and unit
// each recorder is given. A pure function over the file's bytes, so that the
// whole roster is judged before any recorder is touched.
//
// The header names the columns, in any order: user_no, user_name, unit_no,
// unit_name, and the serial columns that name each row's recorder:
//
//   columns                    the row's recorder          the record's serial
//   -------------------------  --------------------------  ---------------------------
//   serial (up to 7 bytes)     adb serial, else the serial  the value (today's rosters)
//                              its record holds
//   serial (longer)            adb serial only              kept as the recorder holds it
//   adb_serial                 adb serial only              kept as the recorder holds it
//   adb_serial, record_serial  adb serial only              record_serial
//   record_serial              the serial its record holds  record_serial (unchanged)
//
// So a serial that names a recorder through adb never becomes its record's
// serial unless the value could be one: a `serial` value longer than the
// record's 7 bytes can only be an adb serial (such as "emulator-5554"), and
// `adb_serial` never is one. Only a value written into the record is held to
// the record's limit. `serial` stands alone: beside adb_serial or
// record_serial it would make a row name its recorder twice. Each naming
// value, and each record_serial, is unique in the roster and not empty.
#ifndef VELKOR_FLEET_ROSTER_H_
#define VELKOR_FLEET_ROSTER_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/record_fields.h"

namespace velkor::fleet {

// The header velkorctl has always written and read, and still reads with
// the same meaning.
constexpr char kRosterHeader[] = "serial,user_no,user_name,unit_no,unit_name";

// Which serial of a recorder a row's name is compared with.
enum class NamedBy {
  kEitherSerial,  // the adb serial; failing that, the serial its record holds
  kAdbSerial,     // only the adb serial: no recorder but the one adb lists so can take the row
  kRecordSerial,  // only the serial its record holds
};

struct RosterEntry {
  std::string name;  // the serial that names the row's recorder
  NamedBy namedBy = NamedBy::kEitherSerial;
  // What is written. When keepsSerial, record.serial is empty and the
  // recorder keeps the serial its record holds (WrittenRecord).
  Record record;
  bool keepsSerial = false;
  int line = 0;  // where the row stands in the file, 1-based
};

struct RosterProblem {
  int line = 0;
  int column = 0;  // 1-based byte column; 0 when the problem is a whole line or the file
  std::string what;
};

struct Roster {
  std::vector<RosterEntry> entries;
  std::vector<RosterProblem> problems;  // empty when the roster may be used
};

// Parses a roster: UTF-8 (a leading byte order mark is skipped), LF or CR LF
// line ends, the header line first, then one row per line with a field for
// each column; fields may be quoted with '"' ("" inside a quoted field is
// one quote). Blank lines are skipped. Every problem is collected, not only
// the first; a header with a problem ends the reading (its rows would mean
// nothing).
Roster ParseRoster(std::string_view bytes);

// The record to write to a recorder that holds `held`: the row's, with the
// held serial when the row keeps it.
Record WrittenRecord(const RosterEntry& entry, const Record& held);

// "FILE:LINE:COLUMN: WHAT" (without the column when it is 0).
std::string DescribeProblem(const std::string& fileName, const RosterProblem& problem);

}  // namespace velkor::fleet

#endif  // VELKOR_FLEET_ROSTER_H_
