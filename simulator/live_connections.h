// SPDX-License-Identifier: Apache-2.0
// The connections a listener has accepted and that are still alive, so that
// stopping the listener can close them. Only weak references are kept: a
// connection ends by itself when its peer goes.
#ifndef RECORDER_SIM_LIVE_CONNECTIONS_H_
#define RECORDER_SIM_LIVE_CONNECTIONS_H_

#include <algorithm>
#include <memory>
#include <vector>

namespace recsim {

template <typename Connection>
class LiveConnections {
 public:
  // Remembers a new connection and forgets those that have ended.
  void Add(const std::shared_ptr<Connection>& connection) {
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const std::weak_ptr<Connection>& c) { return c.expired(); }),
                       connections_.end());
    connections_.push_back(connection);
  }

  // Closes every connection still alive and forgets them all.
  void CloseAll() {
    for (auto& weak : connections_) {
      if (auto connection = weak.lock()) connection->Close();
    }
    connections_.clear();
  }

 private:
  std::vector<std::weak_ptr<Connection>> connections_;
};

}  // namespace recsim

#endif  // RECORDER_SIM_LIVE_CONNECTIONS_H_
