// SPDX-License-Identifier: Apache-2.0
// Days since 1970-01-01 and civil dates of the proleptic Gregorian
// calendar, both ways (H. Hinnant's method, in 400-year eras so that no year
// needs a case of its own), so that clock texts and the audit's times need
// none of the C runtime's time functions, whose rules differ by platform.
#ifndef VELKOR_BASE_CIVIL_DATE_H_
#define VELKOR_BASE_CIVIL_DATE_H_

#include <cstdint>

namespace velkor {

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1 to 12
  unsigned day;    // 1 to 31
};

std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
CivilDate CivilFromDays(std::int64_t days);

}  // namespace velkor

#endif  // VELKOR_BASE_CIVIL_DATE_H_
