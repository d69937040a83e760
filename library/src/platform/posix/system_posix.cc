// Executable path, clock, time zone, code pages and standard output on POSIX.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "base/utf8.h"
#include "platform/platform.h"

namespace velkor::platform {

std::string ExecutablePath() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<size_t>(length));
}

std::int64_t UtcSeconds() { return static_cast<std::int64_t>(::time(nullptr)); }

int TimeZoneBiasMinutes() {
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
  Converter(const std::string& to, const std::string& from)
      : handle_(::iconv_open(to.c_str(), from.c_str())) {}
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

std::string Utf8ToAnsi(const std::string& text) {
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

std::string AnsiToUtf8(const std::string& text) {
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

void WriteStandardOutput(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace velkor::platform
