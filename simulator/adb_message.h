// SPDX-License-Identifier: Apache-2.0
// The debug bridge's transport messages, as a device sees them: a 24-byte
// header of six little-endian 32-bit words (command, arg0, arg1, payload
// length, payload checksum, command ^ 0xffffffff) and then the payload.
//
// The checksum is the plain sum of the payload bytes. From protocol version
// 0x01000001 on, both sides may leave it out (send 0) and must not check it;
// adb 29 offers that version and then sends 0 on everything after the
// connect message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace recsim::adb {

constexpr std::uint32_t kCnxn = 0x4e584e43;  // "CNXN"
constexpr std::uint32_t kAuth = 0x48545541;  // "AUTH"
constexpr std::uint32_t kOpen = 0x4e45504f;  // "OPEN"
constexpr std::uint32_t kOkay = 0x59414b4f;  // "OKAY"
constexpr std::uint32_t kClse = 0x45534c43;  // "CLSE"
constexpr std::uint32_t kWrte = 0x45545257;  // "WRTE"

constexpr std::uint32_t kVersionMin = 0x01000000;
constexpr std::uint32_t kVersionSkipChecksum = 0x01000001;

constexpr std::size_t kHeaderSize = 24;
// What this device accepts in one payload and says so in its CNXN.
constexpr std::uint32_t kDeviceMaxPayload = 256 * 1024;
// The smallest maximum a peer may announce (the first protocol version's).
constexpr std::uint32_t kMinMaxPayload = 4096;

struct Message {
  std::uint32_t command = 0;
  std::uint32_t arg0 = 0;
  std::uint32_t arg1 = 0;
  std::string payload;
};

// Sum of the bytes, modulo 2^32.
std::uint32_t Checksum(std::string_view bytes);

// Header and payload, ready to send. The checksum is always filled in, which
// every peer accepts.
std::string Encode(const Message& message);

// "CNXN" for kCnxn and so on; eight hex digits for anything else.
std::string CommandName(std::uint32_t command);

// Reads messages out of a byte stream that may arrive in any pieces.
class MessageReader {
 public:
  enum class Result { kMessage, kNeedMore, kError };

  explicit MessageReader(std::uint32_t max_payload = kDeviceMaxPayload)
      : max_payload_(max_payload) {}

  void Feed(std::string_view bytes) { buffer_.append(bytes); }

  // The next complete message. kError (with a reason) for a header whose
  // magic does not match, a payload longer than the maximum, or, while
  // checksums are checked, a payload whose sum differs. The stream cannot be
  // trusted after an error.
  Result Next(Message* message, std::string* error);

  // Checked from the start; the connection turns it off once both sides have
  // agreed on a version that skips checksums.
  void set_check_checksums(bool check) { check_checksums_ = check; }
  bool check_checksums() const { return check_checksums_; }

 private:
  std::string buffer_;
  std::size_t offset_ = 0;
  std::uint32_t max_payload_;
  bool check_checksums_ = true;
};

// The payload of a CNXN message: "TYPE:SERIAL:key=value;key=value;...".
struct Banner {
  std::string type;    // "host", "device", ...
  std::string serial;  // usually empty
  std::set<std::string> features;
};
Banner ParseBanner(std::string_view payload);

struct DeviceIdentity {
  std::string product = "recorder";
  std::string model = "recorder-sim";
  std::string device = "recorder-sim";
};

// "device::ro.product.name=..;ro.product.model=..;ro.product.device=..;features=a,b"
std::string DeviceBanner(const DeviceIdentity& identity,
                         const std::set<std::string>& features);

// The service name an OPEN payload carries: the text up to its first NUL.
std::string ServiceName(std::string_view open_payload);

}  // namespace recsim::adb
