// SPDX-License-Identifier: Apache-2.0
// The file service behind "sync:": requests in any pieces over a storage
// folder of its own, and the mapping of device paths, which must never lead
// outside the storage.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "adb_sync.h"
#include "fuzz_input.h"

namespace {

const std::filesystem::path& StorageRoot() {
  static const std::filesystem::path root = [] {
    char name[] = "/tmp/velkor-fuzz-sync-XXXXXX";
    const char* made = ::mkdtemp(name);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(StorageRoot(), ignored);
    });
    return std::filesystem::path(made != nullptr ? made : "/nonexistent");
  }();
  return root;
}

void EmptyStorage() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(StorageRoot(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::fuzz::FuzzInput input(data, size);
  size_t piece = 1 + input.TakeByte();
  std::string stream = input.TakeRest();

  std::string error;
  if (auto mapped = recsim::adb::MapDevicePath(StorageRoot(), stream, &error)) {
    velkor::fuzz::Require(mapped->is_relative());
    for (const auto& part : *mapped) velkor::fuzz::Require(part != "..");
  }

  {
    recsim::adb::SyncSession session([] { return StorageRoot().string(); }, {});
    std::string out;
    for (size_t pos = 0; pos < stream.size(); pos += piece) {
      if (!session.Feed(std::string_view(stream).substr(pos, piece), &out)) break;
    }
  }
  EmptyStorage();
  return 0;
}
