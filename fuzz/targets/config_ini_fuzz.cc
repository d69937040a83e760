// SPDX-License-Identifier: Apache-2.0
// Config.ini as the tool reads it: the profile file itself, then the JSON
// texts its values hold.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool/core/json_text.h"
#include "tool/core/texts.h"
#include "fuzz_input.h"
#include "tool/profile/simpleini_profile.h"

namespace {

const std::string& ProfilePath() {
  static const std::string path = [] {
    // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/velkor-fuzz-ini-XXXXXX";
    int fd = ::mkstemp(name);
    // Only the name is needed from here on: each run opens the file again by its path.
    if (fd >= 0) ::close(fd);
    std::atexit([] { std::remove(ProfilePath().c_str()); });
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ProfilePath();
  // Mode "wb" empties the file first, so a short input leaves no tail of a longer one before it.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  // Closing flushes the buffered bytes; ReadValue opens the file by path and would otherwise miss
  // them.
  std::fclose(file);

  dorvane::profile::ReadValue(dorvane::kSectionLanguage, dorvane::kKeyLanguage, dorvane::kDefaultLanguage, path);
  for (const char* section : {dorvane::kSectionText, dorvane::kSectionMessageBox}) {
    for (const char* key : {dorvane::kKeyChinese, dorvane::kKeyEnglish}) {
      std::string value = dorvane::profile::ReadValue(section, key, "", path);
      auto root = dorvane::ParseJson(value.substr(0, dorvane::kProfileValueSize - 1));
      // Text that is not JSON is an ordinary outcome, and root must hold a value before it is
      // dereferenced below.
      if (!root) continue;
      for (const auto& control : dorvane::kControlTexts) dorvane::StringMember(*root, control.member);
      for (const char* name : dorvane::message::kAll) dorvane::StringMember(*root, name);
    }
  }
  return 0;
}
