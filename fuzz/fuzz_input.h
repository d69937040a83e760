// SPDX-License-Identifier: Apache-2.0
// Splitting one fuzzer input into the pieces a target needs: a few leading
// bytes that choose options, and the rest as the text under test.
#ifndef VELKOR_FUZZ_FUZZ_INPUT_H_
#define VELKOR_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace velkor::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next byte, 0 once the input is used up.
  uint8_t TakeByte() {
    if (pos_ >= size_) return 0;
    return data_[pos_++];
  }
  // Up to count bytes as text.
  std::string TakeText(size_t count) {
    size_t take = count < size_ - pos_ ? count : size_ - pos_;
    std::string text(reinterpret_cast<const char*>(data_) + pos_, take);
    pos_ += take;
    return text;
  }
  std::string TakeRest() { return TakeText(size_ - pos_); }
  bool empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A property every input must keep; a broken one is a finding, reported as
// a crash so that the fuzzer keeps the input.
inline void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace velkor::fuzz

#endif  // VELKOR_FUZZ_FUZZ_INPUT_H_
