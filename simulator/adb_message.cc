// SPDX-License-Identifier: Apache-2.0
#include "adb_message.h"

#include <cstdio>

namespace recsim::adb {
namespace {

// Converts between the bridge's byte stream and its messages, and between banner text and its
// parts. Encode writes six header words and the payload. MessageReader does the reverse: Feed
// appends bytes to a buffer, and Next is called repeatedly until it stops returning kMessage,
// moving an offset past each message taken. The words go through PutWord and GetWord, low byte
// first on any host, so kCnxn (0x4e584e43) leaves as 43 4e 58 4e, which reads "CNXN".
void PutWord(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

// Starts at the highest byte and shifts it up. There is no bounds check: the caller must have at +
// 4 bytes.
std::uint32_t GetWord(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t sum = 0;
  // Unsigned, so that a byte of 0x80 adds 128 and not -128 where char is signed.
  for (unsigned char c : bytes) sum += c;
  return sum;
}

std::string Encode(const Message& message) {
  std::string out;
  out.reserve(kHeaderSize + message.payload.size());
  PutWord(out, message.command);
  PutWord(out, message.arg0);
  PutWord(out, message.arg1);
  PutWord(out, static_cast<std::uint32_t>(message.payload.size()));
  PutWord(out, Checksum(message.payload));
  PutWord(out, message.command ^ 0xffffffffu);
  out += message.payload;
  return out;
}

std::string CommandName(std::uint32_t command) {
  switch (command) {
    case kCnxn:
    case kAuth:
    case kOpen:
    case kOkay:
    case kClse:
    case kWrte: {
      std::string name;
      PutWord(name, command);
      return name;
    }
    default: {
      // Eight digits and the closing NUL.
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(command));
      return hex;
    }
  }
}

// Errors leave offset_ where it is, so a further call meets the same bad header again. Neither
// output is complete unless the result calls for it: message is written only for kMessage, error
// only for kError.
MessageReader::Result MessageReader::Next(Message* message,
                                          std::string* error) {
  const std::string_view pending =
      std::string_view(buffer_).substr(offset_);
  if (pending.size() < kHeaderSize) return Result::kNeedMore;
  const std::uint32_t command = GetWord(pending, 0);
  const std::uint32_t length = GetWord(pending, 12);
  const std::uint32_t check = GetWord(pending, 16);
  const std::uint32_t magic = GetWord(pending, 20);
  if (magic != (command ^ 0xffffffffu)) {
    if (error) *error = "bad magic in a message header";
    return Result::kError;
  }
  // Checked before waiting for the payload, so an oversized length is refused from the header
  // alone and not buffered for.
  if (length > max_payload_) {
    if (error) {
      *error = CommandName(command) + " payload of " + std::to_string(length) +
               " bytes, more than " + std::to_string(max_payload_);
    }
    return Result::kError;
  }
  // The header is not consumed yet; the next call parses it again with more bytes behind it.
  if (pending.size() < kHeaderSize + length) return Result::kNeedMore;
  const std::string_view payload = pending.substr(kHeaderSize, length);
  if (check_checksums_ && Checksum(payload) != check) {
    if (error) *error = CommandName(command) + " payload checksum mismatch";
    return Result::kError;
  }
  message->command = command;
  message->arg0 = GetWord(pending, 4);
  message->arg1 = GetWord(pending, 8);
  // Copied, because payload is a view into buffer_, which the erase below and later Feed calls
  // change.
  message->payload.assign(payload);
  offset_ += kHeaderSize + length;
  // Drop what has been consumed once it is worth moving the rest.
  if (offset_ >= 64 * 1024 || offset_ == buffer_.size()) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
  return Result::kMessage;
}

Banner ParseBanner(std::string_view payload) {
  // Some peers end the banner with a NUL.
  const std::size_t nul = payload.find('\0');
  if (nul != std::string_view::npos) payload = payload.substr(0, nul);
  Banner banner;
  const std::size_t first = payload.find(':');
  banner.type = std::string(payload.substr(0, first));
  if (first == std::string_view::npos) return banner;
  const std::size_t second = payload.find(':', first + 1);
  // For "device::features=a" first is 6 and second is 7, so the serial has length 0. Without a
  // second colon the count is huge and substr stops at the end of the text.
  banner.serial = std::string(payload.substr(first + 1, second - first - 1));
  if (second == std::string_view::npos) return banner;
  std::string_view properties = payload.substr(second + 1);
  while (!properties.empty()) {
    const std::size_t end = properties.find(';');
    const std::string_view property = properties.substr(0, end);
    properties = end == std::string_view::npos ? std::string_view()
                                               : properties.substr(end + 1);
    constexpr std::string_view kFeatures = "features=";
    // Other properties are skipped. A shorter property is compared whole and simply differs.
    if (property.substr(0, kFeatures.size()) != kFeatures) continue;
    std::string_view list = property.substr(kFeatures.size());
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      const std::string_view feature = list.substr(0, comma);
      if (!feature.empty()) banner.features.emplace(feature);
      list = comma == std::string_view::npos ? std::string_view()
                                             : list.substr(comma + 1);
    }
  }
  return banner;
}

std::string DeviceBanner(const DeviceIdentity& identity,
                         const std::set<std::string>& features) {
  std::string banner = "device::ro.product.name=" + identity.product +
                       ";ro.product.model=" + identity.model +
                       ";ro.product.device=" + identity.device + ";features=";
  bool first = true;
  for (const std::string& feature : features) {
    if (!first) banner += ',';
    banner += feature;
    first = false;
  }
  return banner;
}

// Without a NUL, find gives npos and the whole payload is the name.
std::string ServiceName(std::string_view open_payload) {
  return std::string(open_payload.substr(0, open_payload.find('\0')));
}

}  // namespace recsim::adb
