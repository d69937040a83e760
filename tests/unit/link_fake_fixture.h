// SPDX-License-Identifier: Apache-2.0
// A library core on a FakeEnv: no process, no port, no real sleeping.
#ifndef VELKOR_TESTS_UNIT_LINK_FAKE_FIXTURE_H_
#define VELKOR_TESTS_UNIT_LINK_FAKE_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/library.h"
#include "fake_env.h"
#include "variant_name.h"

namespace velkor::testing {

// A reply as the recorder frames it: two prefix bytes, then the text.
inline std::string Framed(const std::string& text) { return std::string("\x01\x02", 2) + text; }

class FakeLinkTest : public ::testing::Test {
 protected:
  std::unique_ptr<Library> MakeLibrary(Variant variant = Variant::kStandard) {
    return std::make_unique<Library>(env_, variant, "123456");
  }
  // The tool folder the library derives from the fake executable's path.
  std::string ToolDirectory() {
    const std::string separator(1, env_.PathSeparator());
    return separator + "fake" + separator + "adb";
  }

  FakeEnv env_;
};

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_UNIT_LINK_FAKE_FIXTURE_H_
