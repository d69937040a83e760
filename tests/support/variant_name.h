// SPDX-License-Identifier: Apache-2.0
// The name of a build, as the tests of every kind label their cases with it.
#ifndef VELKOR_TESTS_SUPPORT_VARIANT_NAME_H_
#define VELKOR_TESTS_SUPPORT_VARIANT_NAME_H_

#include "core/variant.h"

namespace velkor::testing {

inline const char* VariantName(Variant variant) {
  switch (variant) {
    case Variant::kEarly:
      return "early";
    case Variant::kTimeZone:
      return "timezone";
    default:
      return "standard";
  }
}

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_SUPPORT_VARIANT_NAME_H_
