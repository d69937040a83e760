// SPDX-License-Identifier: Apache-2.0
#include "adb_device.h"

#include <chrono>
#include <iostream>
#include <memory>

#include "adb_transport.h"

namespace recsim {

// Listens on one TCP port and turns each accepted socket into an AdbConnection, held in
// connections_ so that it can be closed later. Start opens the acceptor and calls Accept, which
// arms itself again after every connection, so one accept is pending at a time. An accept error
// pauses this chain for 100 ms instead of ending it. Stop is final, because stopped_ is not set
// back.
AdbDevice::AdbDevice(asio::io_context& io, CommandService& service,
                     AdbDeviceOptions options)
    : service_(service),
      options_(std::move(options)),
      banner_(adb::DeviceBanner(options_.identity, options_.features)),
      acceptor_(io),
      retry_timer_(io),
      service_enabled_(options_.service_enabled) {}

AdbDevice::~AdbDevice() { Stop(); }

bool AdbDevice::Start(asio::ip::tcp::endpoint* bound, std::string* error) {
  asio::error_code ec;
  const asio::ip::address address =
      asio::ip::make_address(options_.bind_address, ec);
  if (ec) {
    if (error) *error = "bad bind address " + options_.bind_address;
    return false;
  }
  const asio::ip::tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), ec);
  // Each step runs only if the one before succeeded, so ec keeps the first failure for the
  // message. The option must be set before bind to affect it.
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    asio::error_code ignored;
    acceptor_.close(ignored);
    if (error) {
      *error = "cannot listen for adb on " + options_.bind_address + ":" +
               std::to_string(options_.port) + ": " + ec.message();
    }
    return false;
  }
  // With port 0 the system picks the port, so the real one is read back.
  if (bound) {
    *bound = acceptor_.local_endpoint(ec);
    if (ec) *bound = endpoint;
  }
  Accept();
  return true;
}

void AdbDevice::Accept() {
  acceptor_.async_accept([this](const asio::error_code& ec,
                                asio::ip::tcp::socket socket) {
    if (stopped_ || ec == asio::error::operation_aborted) return;
    if (ec) {
      std::cerr << "recorder-sim: adb accept: " << ec.message() << std::endl;
      // Waiting keeps a lasting error, such as running out of descriptors, from spinning the loop.
      retry_timer_.expires_after(std::chrono::milliseconds(100));
      retry_timer_.async_wait([this](const asio::error_code& wait_ec) {
        if (!wait_ec && !stopped_) Accept();
      });
      return;
    }
    asio::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    auto connection = std::make_shared<AdbConnection>(std::move(socket), *this);
    connections_.Add(connection);
    connection->Start();
    Accept();
  });
}

void AdbDevice::Stop() {
  if (stopped_) return;
  stopped_ = true;
  asio::error_code ignored;
  retry_timer_.cancel();
  acceptor_.close(ignored);
  connections_.CloseAll();
}

}  // namespace recsim
