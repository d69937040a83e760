// SPDX-License-Identifier: Apache-2.0
// The loopback stream socket on Windows: what only Windows asks of it, that
// the programs we start never inherit it. The cases both platforms share
// are in socket_test.cc.
#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "peer_socket.h"
#include "platform/env.h"

namespace velkor::platform {
namespace {

TEST(LoopbackSocketTest, SocketIsNotInheritable) {
  // Else a console or tool we start (and a server it leaves running) would
  // keep our connection open after we close it.
  Result<std::unique_ptr<Socket>> made = DefaultEnv().NewLoopbackSocket();
  ASSERT_TRUE(made.ok());
  std::unique_ptr<Socket> socket = std::move(made).value();
  testing::PeerListener listener;
  ASSERT_TRUE(socket->Connect(listener.port()).ok());
  testing::PeerConnection peer = listener.Accept();
  // Start a child that inherits every inheritable handle and outlives the
  // close below; the connection must still end at once.
  // (The stand-in bridge tool, told to linger.)
  ::SetEnvironmentVariableA("FAKE_ADB_SLEEP_MS", "4000");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  std::string line = std::string("\"") + VELKOR_FAKE_ADB + "\" version";
  BOOL created = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &startup, &child);
  ::SetEnvironmentVariableA("FAKE_ADB_SLEEP_MS", nullptr);
  ASSERT_TRUE(created);
  socket->Close();
  EXPECT_TRUE(peer.SeesEnd()) << "the child holds our connection";
  ::TerminateProcess(child.hProcess, 0);
  ::WaitForSingleObject(child.hProcess, 5000);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
}

}  // namespace
}  // namespace velkor::platform
