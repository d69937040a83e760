// SPDX-License-Identifier: Apache-2.0
// recorder-sim's command protocol: the byte stream split into messages in
// any pieces, each request read and answered.
#include "fuzz_input.h"
#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::fuzz::FuzzInput input(data, size);
  size_t piece = 1 + input.TakeByte();
  size_t maxLine = 64 + input.TakeByte() * 16;
  std::string stream = input.TakeRest();
  recsim::LineFramer framer(maxLine);
  std::vector<recsim::Frame> frames;
  for (size_t pos = 0; pos < stream.size(); pos += piece) {
    for (auto& frame : framer.Feed(std::string_view(stream).substr(pos, piece))) frames.push_back(std::move(frame));
    // A CR at the end may be the start of CR LF and is kept beyond the limit.
    velkor::fuzz::Require(framer.pending_size() <= maxLine + 1);
  }
  if (auto last = framer.TakeUnterminated()) frames.push_back(std::move(*last));
  for (const auto& frame : frames) {
    recsim::IsExactHeartbeat(frame);
    recsim::IsCompleteJsonObject(frame.text);
    recsim::Request request = recsim::ParseRequest(frame.text);
    Json::Value reply = recsim::MakeReply(request.error != 0 ? request.error : recsim::kOk, request.method,
                                          request.seq, request.data, request.error_msg);
    std::string text = recsim::WriteJson(reply);
    recsim::FrameReply(recsim::WritePaddedJson(reply, text.size() + piece), true);
  }
  return 0;
}
