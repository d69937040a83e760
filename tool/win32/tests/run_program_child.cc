// SPDX-License-Identifier: Apache-2.0
// The program that the tests of Win32DialogHost::RunProgram run. It carries
// out its arguments in order, each one a step:
//   out:TEXT    writes TEXT to standard output
//   err:TEXT    writes TEXT to standard error
//   flood:N     writes N bytes to each of standard output ('o') and standard
//               error ('e'), by turns in pieces of 1000, the first piece to
//               standard error: a reader of one pipe alone stalls it
//   stdin       reads standard input to its end and writes "stdin:<bytes>"
//               (or "stdin:none" when it has none) to standard output
//   sleep:MS    waits MS milliseconds
//   spawn:MS    starts a copy of itself that waits MS milliseconds holding
//               this one's standard handles (as adb's server holds those of
//               the adb that started it), and goes on without waiting
//   env:NAME    writes "NAME=VALUE|" to standard output, or "NAME unset|"
//   exit:N      ends at once with status N
// and then ends with status 0. It writes with WriteFile, unbuffered and
// unconverted.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

void Write(DWORD which, const std::string& text) {
  const HANDLE handle = GetStdHandle(which);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr) || wrote == 0) {
      return;
    }
    done += wrote;
  }
}

bool Step(const std::string& argument, const std::string& name, std::string& value) {
  if (argument.compare(0, name.size() + 1, name + ":") != 0) return false;
  value = argument.substr(name.size() + 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    std::string value;
    if (Step(argument, "out", value)) {
      Write(STD_OUTPUT_HANDLE, value);
    } else if (Step(argument, "err", value)) {
      Write(STD_ERROR_HANDLE, value);
    } else if (Step(argument, "flood", value)) {
      const long total = std::atol(value.c_str());
      for (long done = 0; done < total; done += 1000) {
        const std::size_t piece = static_cast<std::size_t>(std::min(1000L, total - done));
        Write(STD_ERROR_HANDLE, std::string(piece, 'e'));
        Write(STD_OUTPUT_HANDLE, std::string(piece, 'o'));
      }
    } else if (argument == "stdin") {
      const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
      if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        Write(STD_OUTPUT_HANDLE, "stdin:none");
        continue;
      }
      unsigned long total = 0;
      char buffer[256];
      DWORD got = 0;
      while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) total += got;
      Write(STD_OUTPUT_HANDLE, "stdin:" + std::to_string(total));
    } else if (Step(argument, "env", value)) {
      char buffer[4096];
      const DWORD length = GetEnvironmentVariableA(value.c_str(), buffer, sizeof buffer);
      Write(STD_OUTPUT_HANDLE, length == 0 || length >= sizeof buffer ? value + " unset|"
                                                                      : value + "=" + std::string(buffer, length) + "|");
    } else if (Step(argument, "sleep", value)) {
      Sleep(static_cast<DWORD>(std::atol(value.c_str())));
    } else if (Step(argument, "spawn", value)) {
      char self[MAX_PATH] = {};
      GetModuleFileNameA(nullptr, self, MAX_PATH);
      std::string line = "\"" + std::string(self) + "\" sleep:" + value;
      STARTUPINFOA startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
      PROCESS_INFORMATION started{};
      if (CreateProcessA(self, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                         &started)) {
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
      }
    } else if (Step(argument, "exit", value)) {
      return std::atoi(value.c_str());
    }
  }
  return 0;
}
