// SPDX-License-Identifier: Apache-2.0
// Executable path, clock, time zone, code pages, variables and standard
// output on POSIX.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/utf8.h"
#include "platform/posix/posix_env.h"
#include "platform/posix/posix_error.h"
#include "platform/standard_event.h"

namespace velkor::platform {

char PosixEnv::PathSeparator() { return '/'; }

Result<std::string> PosixEnv::ExecutablePath() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) return PosixError("reading /proc/self/exe", errno);
  return std::string(path, static_cast<size_t>(length));
}

std::int64_t PosixEnv::UtcSeconds() { return static_cast<std::int64_t>(::time(nullptr)); }

std::chrono::steady_clock::time_point PosixEnv::SteadyNow() { return std::chrono::steady_clock::now(); }

void PosixEnv::SleepFor(std::chrono::milliseconds duration) {
  if (duration.count() > 0) std::this_thread::sleep_for(duration);
}

std::unique_ptr<Event> PosixEnv::NewEvent() { return std::make_unique<StandardEvent>(); }

std::optional<std::string> PosixEnv::GetVariable(const std::string& name) {
  // The C library's copy of the environment, which a host's setenv changes.
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int PosixEnv::TimeZoneBiasMinutes() {
  ::tzset();
  // timezone: seconds west of UTC for standard time, i.e. the bias.
  return static_cast<int>(::timezone / 60);
}

namespace {

// The codeset of the environment's locale (LC_ALL, LC_CTYPE, LANG), read
// without changing the host's own locale.
std::string EnvironmentCodeset() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
  std::string codeset = ::nl_langinfo_l(CODESET, locale);
  ::freelocale(locale);
  return codeset;
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : handle_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) ::iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [in, in+length) as it can; returns false on a
  // sequence it cannot convert. consumed tells how far it got.
  bool Convert(const char* in, size_t length, std::string& out, size_t& consumed) {
    ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char* source = const_cast<char*>(in);
    size_t left = length;
    bool fine = true;
    while (left > 0) {
      char chunk[256];
      char* target = chunk;
      size_t room = sizeof chunk;
      size_t rc = ::iconv(handle_, &source, &left, &target, &room);
      out.append(chunk, static_cast<size_t>(target - chunk));
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
        fine = false;
        break;
      }
    }
    if (fine) {
      char chunk[16];
      char* target = chunk;
      size_t room = sizeof chunk;
      ::iconv(handle_, nullptr, nullptr, &target, &room);
      out.append(chunk, static_cast<size_t>(target - chunk));
    }
    consumed = length - left;
    return fine;
  }

 private:
  iconv_t handle_;
};

}  // namespace

std::string PosixEnv::Utf8ToAnsi(const std::string& text) {
  Converter converter(EnvironmentCodeset(), "UTF-8");
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length;
    char32_t codePoint = DecodeUtf8At(text, pos, length);
    pos += length;
    // One character at a time, so that one the code page lacks becomes the
    // default character and the rest still converts.
    std::string character = EncodeUtf8(codePoint);
    std::string converted;
    size_t consumed = 0;
    if (converter.ok() && converter.Convert(character.data(), character.size(), converted, consumed)) {
      out += converted;
    } else {
      out.push_back('?');
    }
  }
  return out;
}

std::string PosixEnv::AnsiToUtf8(const std::string& text) {
  Converter converter("UTF-8", EnvironmentCodeset());
  if (!converter.ok()) return text;
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t consumed = 0;
    if (converter.Convert(text.data() + pos, text.size() - pos, out, consumed)) break;
    // A byte that does not belong to the code page: the replacement
    // character, then go on after it.
    pos += consumed + 1;
    out += EncodeUtf8(kReplacementCharacter);
  }
  return out;
}

void PosixEnv::WriteStandardOutput(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace velkor::platform
