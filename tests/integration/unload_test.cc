// SPDX-License-Identifier: Apache-2.0
// Loading and unloading a built library: unloading waits for the keep-alive
// thread after a 5-second pause; the early build has no thread to wait for.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

double UnloadSeconds(const std::string& variant) {
  std::string path = std::string(VELKOR_VARIANTS_DIR) + "/" + variant + "/libvelkor.so";
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << ::dlerror();
  if (handle == nullptr) return -1;
  auto started = std::chrono::steady_clock::now();
  ::dlclose(handle);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

TEST(Unload, StandardBuildPausesFiveSeconds) {
  double seconds = UnloadSeconds("standard");
  EXPECT_GE(seconds, 5.0);
  EXPECT_LT(seconds, 8.0);
}

TEST(Unload, EarlyBuildUnloadsAtOnce) { EXPECT_LT(UnloadSeconds("early"), 1.0); }

}  // namespace
