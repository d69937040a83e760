// SPDX-License-Identifier: Apache-2.0
#include "hostile_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <json/json.h>

namespace velkor::testing {
namespace {

// Plays the recorder's side of the connection from a script. A background thread accepts clients
// and runs the script for each in a thread of its own, through a PeerConnection that reads
// requests as lines and sends replies with a length in front. Waits are cut into short steps so
// that they notice the shared stopping flag, which the destructor sets before it joins the
// threads.
constexpr auto kPollStep = std::chrono::milliseconds(20);

bool WaitReadable(int fd, std::chrono::milliseconds limit) {
  pollfd entry{fd, POLLIN, 0};
  // Also true when the other side has closed or failed; the recv or accept that follows then
  // reports it.
  return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

}  // namespace

// Returns the next line that is not a heartbeat, or an empty string on timeout, stop or a closed
// connection. Bytes after the line stay in pending_ for the next call, so requests that arrive
// together are handed out one by one.
std::string PeerConnection::ReadRequest(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find("\"heartbeat\"") != std::string::npos) continue;
      return line;
    }
    if (stopping_ || std::chrono::steady_clock::now() >= deadline) return "";
    if (!WaitReadable(fd_, kPollStep)) continue;
    char buffer[65536];
    ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
    if (count <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(count));
  }
}

void PeerConnection::Reply(const std::string& text) {
  // Two length bytes, high byte first: 300 characters give 0x01 0x2C. The length must fit in 16
  // bits.
  std::string framed;
  framed.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
  framed.push_back(static_cast<char>(text.size() & 0xFF));
  SendRaw(framed + text);
}

void PeerConnection::SendRaw(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size() && !stopping_) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished reader
    // into an error instead of a SIGPIPE that would end the test process.
    ssize_t count = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return;
    sent += static_cast<size_t>(count);
  }
}

void PeerConnection::Reset() {
  // The descriptor is closed only when AcceptLoop ends, so the shutdown below is what ends the
  // connection now.
  linger option{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  ::shutdown(fd_, SHUT_RDWR);
}

void PeerConnection::ShrinkReceiveBuffer() {
  int size = 4096;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

void PeerConnection::Sleep(std::chrono::milliseconds pause) {
  auto deadline = std::chrono::steady_clock::now() + pause;
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(kPollStep);
}

// Keeps the script, and with it the connection, alive without taking any more bytes until the peer
// is stopped.
void PeerConnection::StopReading() {
  while (!stopping_) std::this_thread::sleep_for(kPollStep);
}

int PeerConnection::SequenceOf(const std::string& request) {
  Json::Value root;
  Json::Reader reader;
  // The object check must come before the lookup, because jsoncpp does not allow a member lookup
  // on other kinds of value.
  if (!reader.parse(request, root) || !root.isObject() || !root["seq"].isInt()) return -1;
  return root["seq"].asInt();
}

std::string AcceptedReply(const std::string& request, const std::string& dataJson) {
  Json::Value root;
  Json::Reader reader;
  std::string method = "?";
  std::string seq = "0";
  if (reader.parse(request, root) && root.isObject()) {
    if (root["method"].isString()) method = root["method"].asString();
    if (root["seq"].isInt()) seq = std::to_string(root["seq"].asInt());
  }
  std::string text = "{";
  // dataJson is inserted as it stands and must be valid JSON. With {"x":1}, method M and seq 3 the
  // reply is {"data":{"x":1},"errCode":200,"method":"M","seq":3}.
  if (!dataJson.empty()) text += "\"data\":" + dataJson + ",";
  return text + "\"errCode\":200,\"method\":\"" + method + "\",\"seq\":" + seq + "}";
}

HostilePeer::HostilePeer(Script script, int port) : script_(std::move(script)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
    ::close(listener_);
    throw std::runtime_error("hostile peer: cannot listen on port " + std::to_string(port));
  }
  // Started only once the port is listening, so a client can connect as soon as the constructor
  // returns.
  thread_ = std::thread([this] { AcceptLoop(); });
}

HostilePeer::~HostilePeer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void HostilePeer::AcceptLoop() {
  std::vector<std::thread> sessions;
  std::vector<int> sockets;
  while (!stopping_) {
    if (!WaitReadable(listener_, kPollStep)) continue;
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    ++connections_;
    sockets.push_back(fd);
    sessions.emplace_back([this, fd] {
      PeerConnection connection(fd, stopping_);
      script_(connection);
    });
  }
  for (auto& session : sessions) session.join();
  // Closed only after every session has ended, so no script can use a descriptor number that has
  // been given out again. A script that returns early therefore leaves its client connected.
  for (int fd : sockets) ::close(fd);
}

}  // namespace velkor::testing
