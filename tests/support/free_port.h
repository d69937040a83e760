// SPDX-License-Identifier: Apache-2.0
// A loopback port nothing listens on, for tests that start a server of
// their own or need a refused connect (POSIX only).
#ifndef VELKOR_TESTS_FREE_PORT_H_
#define VELKOR_TESTS_FREE_PORT_H_

#include <cstdint>

namespace velkor::testing {

// A port the system handed out and that was let go again at once.
std::uint16_t FreePort();

}  // namespace velkor::testing

#endif  // VELKOR_TESTS_FREE_PORT_H_
