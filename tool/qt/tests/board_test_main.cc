// SPDX-License-Identifier: Apache-2.0
// The board window's tests: on the offscreen platform unless told
// otherwise, and in a network of the program's own where the machine
// allows one (as root, say), so that the fixed adb server and emulator
// ports of the end-to-end test meet no other run's. Otherwise the
// machine's network, which CTest's resource lock keeps to one adb suite at
// a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "tool/qt/dialog_units.h"

namespace {

// A new network namespace starts with its loopback interface down.
bool LoopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return up;
}

}  // namespace

int main(int argc, char** argv) {
  if (::unshare(CLONE_NEWNET) == 0 && !LoopbackUp()) {
    std::fprintf(stderr, "cannot bring up the loopback interface of the test's own network\n");
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleMock(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setFont(dorvane::qt::DialogFont());
  return RUN_ALL_TESTS();
}
