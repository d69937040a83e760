// A stand-in for the bridge tool beside the tool's test programs
// (build/tests/tool/adb/adb). The recorder simulator listens on
// 127.0.0.1:8888 itself, so forwarding needs nothing; a push is carried
// out by copying the file to the target path on this machine (the target
// is a directory of the simulator's storage). Everything else succeeds and
// does nothing.
//   DORVANE_ADB_LOG  append one line per call: the arguments as a JSON array
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void Log(const std::vector<std::string>& args) {
  const char* path = std::getenv("DORVANE_ADB_LOG");
  if (path == nullptr || *path == '\0') return;
  std::string line = "[";
  for (std::size_t i = 0; i < args.size(); ++i) line += (i > 0 ? "," : "") + JsonString(args[i]);
  line += "]\n";
  std::ofstream(path, std::ios::app | std::ios::binary) << line;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Log(args);
  if (args.size() == 1 && args[0] == "devices") {
    std::fputs("List of devices attached\n\n", stdout);
    return 0;
  }
  if (args.size() == 3 && args[0] == "push") {
    std::error_code error;
    std::filesystem::copy_file(args[1], args[2], std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      std::fprintf(stderr, "adb: error: %s\n", error.message().c_str());
      return 1;
    }
    std::printf("%s: 1 file pushed.\n", args[1].c_str());
  }
  return 0;
}
