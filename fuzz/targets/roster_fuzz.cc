// SPDX-License-Identifier: Apache-2.0
// A roster file as velkorctl reads it: whatever the bytes, the reader either
// names a problem or yields rows that fit the recorder's record.
#include <set>

#include "fuzz_input.h"
#include "base/record_fields.h"
#include "fleet/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  velkor::fleet::Roster roster = velkor::fleet::ParseRoster(bytes);
  for (const auto& problem : roster.problems) {
    velkor::fuzz::Require(!problem.what.empty() && problem.line >= 0 && problem.column >= 0);
    velkor::fuzz::Require(!velkor::fleet::DescribeProblem("r.csv", problem).empty());
  }
  if (!roster.problems.empty()) return 0;
  std::set<std::string> serials;
  for (const auto& entry : roster.entries) {
    velkor::fuzz::Require(entry.line >= 2);
    velkor::fuzz::Require(!entry.name.empty());
    velkor::fuzz::Require(serials.insert(entry.name).second);
    // A row that names its recorder by adb serial writes no serial of its own.
    velkor::fuzz::Require(entry.keepsSerial == entry.record.serial.empty());
    for (const auto& field : velkor::RecordFields()) {
      velkor::fuzz::Require((entry.record.*field.member).size() <= field.limit);
    }
  }
  return 0;
}
