// SPDX-License-Identifier: Apache-2.0
// Starting programs through the real Env, the same on POSIX and Windows: no
// shell reads the argument line (the program gets it split by the Windows
// rules), the program runs in its folder, awaited up to a limit or not at
// all, its end is told as it was (an exit code, a crash, the limit), what
// it writes is kept within its bound, a program that cannot start says why
// in the OS's words, and nothing of it is left with us. The program is the
// stand-in bridge tool, which records how it was started; what each
// platform watches for is in launch_probe_*.cc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launch_probe.h"
#include "platform/child_environment.h"
#include "platform/env.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using ::testing::HasSubstr;
using testing::InheritablePipe;
using testing::LeftBehind;
using ::testing::StartsWith;
using velkor::testing::ScopedEnv;
using Clock = std::chrono::steady_clock;

milliseconds Since(Clock::time_point start) { return std::chrono::duration_cast<milliseconds>(Clock::now() - start); }

bool WaitForFile(const fs::path& path, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    std::error_code ignored;
    if (fs::exists(path, ignored) && fs::file_size(path, ignored) > 0) return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

// The two awaited forms: on Windows the first is shell execution and the
// second CreateProcess with pipes; on POSIX both are fork and exec.
struct AwaitedForm {
  const char* name;
  Result<LaunchOutcome> (Env::*run)(const Program&, milliseconds);
};
const AwaitedForm kAwaitedForms[] = {
    {"RunProgram", &Env::RunProgram},
    {"RunProgramCapturingOutput", &Env::RunProgramCapturingOutput},
};

// A folder with a blank in its name (like "Program Files") holding a copy of
// the stand-in; its call log and settings go through the environment.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_);
    fs::copy_file(VELKOR_FAKE_ADB, dir_ / testing::kStandInFileName);
  }
  void TearDown() override {
    // The latest first, so that each puts back what it found.
    while (!settings_.empty()) settings_.pop_back();
    // A program left running may still hold its folder for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::error_code failed;
      fs::remove_all(dir_, failed);
      if (!failed) break;
      std::this_thread::sleep_for(milliseconds(100));
    }
  }

  // For the programs we start (they inherit our environment).
  void Set(const char* name, const std::string& value) {
    settings_.push_back(std::make_unique<ScopedEnv>(name, value));
  }

  Program InTool(const std::string& line) const { return Program{dir_.string(), testing::kStandInFileName, line}; }

  static Env& env() { return DefaultEnv(); }

  // Each call: working directory, TAB, arguments joined by blanks, TAB,
  // arguments as a JSON array.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::istringstream lines(velkor::testing::ReadFile(log_));
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }

  velkor::testing::TempDir root_;
  const fs::path dir_ = root_.root() / "tool dir";
  const std::string log_ = root_.File("calls.log");
  std::vector<std::unique_ptr<ScopedEnv>> settings_;
  ScopedEnv logSetting_{"FAKE_ADB_LOG", log_};
};

TEST_F(LaunchTest, AwaitedProgramGivesItsExitCode) {
  for (const AwaitedForm& form : kAwaitedForms) {
    for (int code : {0, 3, 255}) {
      SCOPED_TRACE(std::string(form.name) + " " + std::to_string(code));
      Set("FAKE_ADB_EXIT", std::to_string(code));
      const Result<LaunchOutcome> run = (env().*form.run)(InTool("version"), milliseconds(10000));
      ASSERT_TRUE(run.ok()) << run.status().ToString();
      EXPECT_EQ(run->kind, LaunchOutcome::Kind::kExited);
      EXPECT_EQ(run->exitCode, code);
    }
  }
}

TEST_F(LaunchTest, AwaitReturnsWhenTheProgramEndsNotAtTheLimit) {
  for (const AwaitedForm& form : kAwaitedForms) {
    SCOPED_TRACE(form.name);
    const auto start = Clock::now();
    const Result<LaunchOutcome> run = (env().*form.run)(InTool("version"), milliseconds(20000));
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->kind, LaunchOutcome::Kind::kExited);
    EXPECT_LT(Since(start), milliseconds(5000));
  }
}

TEST_F(LaunchTest, ProgramEndedByACrashIsToldApartFromAnExit) {
  for (const AwaitedForm& form : kAwaitedForms) {
    SCOPED_TRACE(form.name);
    const LeftBehind watch;
    const Result<LaunchOutcome> run = (env().*form.run)(testing::ProgramThatCrashes(), milliseconds(10000));
    ASSERT_TRUE(run.ok()) << run.status().ToString();
    EXPECT_EQ(run->kind, LaunchOutcome::Kind::kSignalled);
    EXPECT_EQ(run->signal, testing::kCrashName);
    EXPECT_EQ(run->Describe(milliseconds(10000)), std::string("was killed by ") + testing::kCrashName);
    watch.ExpectNothing();
  }
}

// The OS's own words follow what it could not start: "PATH: No such file
// or directory", "PATH: The system cannot find the file specified."
TEST_F(LaunchTest, ProgramThatCannotStartSaysWhyInTheOsWords) {
  const LeftBehind watch;
  for (const Program& program :
       {Program{dir_.string(), "missing", "devices"},
        Program{(root_.root() / "no such dir").string(), testing::kStandInFileName, "devices"}}) {
    SCOPED_TRACE(program.directory + " " + program.program);
    std::vector<Status> failures{env().StartProgram(program)};
    for (const AwaitedForm& form : kAwaitedForms)
      failures.push_back((env().*form.run)(program, milliseconds(5000)).status());
    for (const Status& failure : failures) {
      EXPECT_FALSE(failure.ok());
      EXPECT_EQ(failure.cause(), Cause::kSystem);
      // The path, then the OS's text about it.
      EXPECT_THAT(failure.message(), HasSubstr(program.program));
      const size_t words = failure.message().rfind(": ");
      ASSERT_NE(words, std::string::npos) << failure.message();
      EXPECT_GT(failure.message().size(), words + 4) << failure.message();
    }
  }
  watch.ExpectNothing();
}

TEST_F(LaunchTest, WaitLimitShorterThanTheProgramEndsTheWaitAndLeavesNothing) {
  Set("FAKE_ADB_SLEEP_MS", "4000");
  for (const AwaitedForm& form : kAwaitedForms) {
    SCOPED_TRACE(form.name);
    const LeftBehind watch;
    const auto start = Clock::now();
    const Result<LaunchOutcome> run = (env().*form.run)(InTool("version"), milliseconds(300));
    const milliseconds elapsed = Since(start);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->kind, LaunchOutcome::Kind::kTimedOut);
    EXPECT_EQ(run->Describe(milliseconds(300)), "did not end within 300 ms");
    EXPECT_GE(elapsed, milliseconds(300));
    // Well short of the program's own 4 s, with room for a busy machine.
    EXPECT_LT(elapsed, milliseconds(3000));
    watch.ExpectNothing();
  }
}

// adb names its causes on standard error; both streams are kept apart.
TEST_F(LaunchTest, CapturedRunKeepsStandardOutputAndErrorApart) {
  Set("FAKE_ADB_DEVICES", "List of devices attached\nR1\tdevice\n");
  Set("FAKE_ADB_OFFLINE_UNTIL", (root_.root() / "never").string());
  Result<LaunchOutcome> listing = env().RunProgramCapturingOutput(InTool("devices"), milliseconds(10000));
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(listing->output, "List of devices attached\nR1\tdevice\n");
  EXPECT_EQ(listing->errors, "");
  Result<LaunchOutcome> refused = env().RunProgramCapturingOutput(InTool("shell adbenable"), milliseconds(10000));
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(refused->exitCode, 1);
  EXPECT_EQ(refused->output, "");
  EXPECT_THAT(refused->errors, StartsWith("error: device offline"));
}

TEST_F(LaunchTest, CapturedOutputIsKeptUpToItsBound) {
  const std::string big = root_.File("big.txt");
  velkor::testing::WriteFile(big, std::string(kLaunchOutputLimit + 100000, 'x'));
  Set("FAKE_ADB_DEVICES_FILE", big);
  const auto start = Clock::now();
  Result<LaunchOutcome> run = env().RunProgramCapturingOutput(InTool("devices"), milliseconds(10000));
  ASSERT_TRUE(run.ok());
  // All of it was read, so the program was not held on a full pipe.
  EXPECT_EQ(run->kind, LaunchOutcome::Kind::kExited);
  EXPECT_EQ(run->output, std::string(kLaunchOutputLimit, 'x'));
  EXPECT_LT(Since(start), milliseconds(5000));
}

// A program that writes without end cannot hold the run past its limit.
TEST_F(LaunchTest, ProgramThatWritesWithoutEndEndsTheRunAtTheLimit) {
  Set("FAKE_ADB_ENDLESS", "1");
  const LeftBehind watch;
  const auto start = Clock::now();
  Result<LaunchOutcome> run = env().RunProgramCapturingOutput(InTool("devices"), milliseconds(500));
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->kind, LaunchOutcome::Kind::kTimedOut);
  // A slow start (wine on a busy machine) may leave less than the bound
  // written within the limit; what is kept is never more than the bound.
  EXPECT_LE(run->output.size(), kLaunchOutputLimit);
  EXPECT_EQ(run->output.find_first_not_of('x'), std::string::npos);
  EXPECT_LT(Since(start), milliseconds(5000));
  watch.ExpectNothing();
}

TEST_F(LaunchTest, NotAwaitedReturnsAtOnceLeavesNothingAndTheProgramRuns) {
  Set("FAKE_ADB_SLEEP_MS", "4000");
  const LeftBehind watch;
  const auto start = Clock::now();
  const Status started = env().StartProgram(InTool("push a b"));
  // Well short of the program's own 4 s: the start does not wait for it.
  EXPECT_LT(Since(start), milliseconds(2500));
  EXPECT_TRUE(started.ok()) << started.ToString();
  // The program runs on, but nothing of it stays with us.
  watch.ExpectNothing();
  ASSERT_TRUE(WaitForFile(log_, milliseconds(10000))) << "the program did not run";
  EXPECT_NE(Calls().at(0).find("\tpush a b\t"), std::string::npos);
  watch.ExpectNothing();
}

TEST_F(LaunchTest, ArgumentLineIsSplitByTheWindowsRulesWithoutAShell) {
  const std::string line = std::string(R"(plain   "two words" "" "say \"hi\"" trailing\ "quoted trailing\\" a&b;c )") +
                           testing::kShellWordsLine + " 'x y'";
  for (const AwaitedForm& form : kAwaitedForms) {
    SCOPED_TRACE(form.name);
    std::remove(log_.c_str());
    const Result<LaunchOutcome> run = (env().*form.run)(InTool(line), milliseconds(10000));
    ASSERT_TRUE(run.ok());
    ASSERT_EQ(run->exitCode, 0);
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(calls[0].rfind('\t') + 1),
              std::string(R"(["plain","two words","","say \"hi\"","trailing\\","quoted trailing\\","a&b;c",)") +
                  testing::kShellWordsJson + R"(,"'x","y'"])");
  }
}

TEST_F(LaunchTest, WorkingDirectoryIsTheProgramsFolder) {
  for (const AwaitedForm& form : kAwaitedForms) {
    SCOPED_TRACE(form.name);
    std::remove(log_.c_str());
    ASSERT_TRUE((env().*form.run)(InTool("version"), milliseconds(10000)).ok());
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(fs::equivalent(calls[0].substr(0, calls[0].find('\t')), dir_)) << calls[0];
  }
}

TEST_F(LaunchTest, WithoutFolderTheProgramIsFoundTheUsualWay) {
  for (const AwaitedForm& form : kAwaitedForms) {
    SCOPED_TRACE(form.name);
    const Result<LaunchOutcome> run = (env().*form.run)(testing::ShellExitingWith(4), milliseconds(10000));
    ASSERT_TRUE(run.ok()) << run.status().ToString();
    EXPECT_EQ(run->exitCode, 4);
  }
}

TEST_F(LaunchTest, ProgramRunningOnHoldsNoPipeOfOurs) {
  InheritablePipe pipe;
  ASSERT_TRUE(pipe.made());
  Set("FAKE_ADB_SLEEP_MS", "3000");
  ASSERT_TRUE(env().StartProgram(InTool("version")).ok());
  ASSERT_TRUE(WaitForFile(log_, milliseconds(10000)));
  pipe.CloseWriteEnd();
  // With no other writer the read sees the end at once; a copy in the
  // program would hold it open for three seconds.
  EXPECT_TRUE(pipe.ReadSeesEndWithin(milliseconds(1500)));
}

// Our secrets are left out by name, exactly on POSIX and in any case on
// Windows, whatever their value; nothing else is, "=C:" entries and
// names that only begin like a secret included.
TEST(ChildEnvironmentTest, LeavesOutOurSecretsAndKeepsTheRest) {
  const char* const posix[] = {"PATH=/usr/bin",
                               "VELKOR_PASSWORD=s3cret",
                               "VELKOR_PASSWORDS=kept",
                               "velkor_password=kept on POSIX",
                               "VELKOR_EARLY_PASSWORD=246801",
                               "VELKOR_PASSWORD==a=b",
                               "X_VELKOR_PASSWORD=kept",
                               "VELKOR_PASSWORD",
                               "HOME=/root",
                               nullptr};
  EXPECT_EQ(EntriesWithoutOurSecrets(posix),
            (std::vector<std::string>{"PATH=/usr/bin", "VELKOR_PASSWORDS=kept", "velkor_password=kept on POSIX",
                                      "X_VELKOR_PASSWORD=kept", "HOME=/root"}));
  EXPECT_TRUE(EntriesWithoutOurSecrets(nullptr).empty());

  // A block as Windows keeps one: each entry ends with a null, the block
  // with another.
  auto block = [](std::initializer_list<std::wstring> entries) {
    std::wstring text;
    for (const std::wstring& entry : entries) text += entry + L'\0';
    return text + L'\0';
  };
  struct Case {
    std::wstring block;
    std::wstring kept;
  } cases[] = {
      {block({L"=C:=C:\\dir", L"A=1", L"VELKOR_PASSWORD=s", L"velkor_password=t", L"Velkor_Early_Password=1", L"Z=2"}),
       block({L"=C:=C:\\dir", L"A=1", L"Z=2"})},
      {block({L"VELKOR_PASSWORD=only"}), std::wstring(2, L'\0')},
      {std::wstring(2, L'\0'), std::wstring(2, L'\0')},
      {block({L"=VELKOR_PASSWORD=odd", L"VELKOR_PASSWORDS=kept"}), block({L"=VELKOR_PASSWORD=odd", L"VELKOR_PASSWORDS=kept"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlockWithoutOurSecrets(c.block.c_str()), c.kept);
  }
}

// Shell execution takes no environment of its own: Windows' RunProgram and
// StartProgram hand a program the whole of ours, and there the host keeps
// secrets out of its own environment (velkorctl does at its start).
#if defined(_WIN32)
constexpr bool kShellExecutionTakesAnEnvironment = false;
#else
constexpr bool kShellExecutionTakesAnEnvironment = true;
#endif

// A program we start, and the console with what it runs, get our
// environment without our secrets: adb, and the adb server it may leave
// running, would otherwise keep the password after we have ended.
TEST_F(LaunchTest, ProgramGetsOurEnvironmentWithoutOurSecrets) {
  const std::string seen = root_.File("environment.log");
  Set("FAKE_ADB_ENV_LOG", seen);
  Set("FAKE_ADB_ENV_NAMES", "VELKOR_PASSWORD,VELKOR_EARLY_PASSWORD,VELKOR_KEPT");
  Set("VELKOR_PASSWORD", "s3cret-1357");
  Set("VELKOR_EARLY_PASSWORD", "246801");
  Set("VELKOR_KEPT", "kept=as it is");
  const std::string expected = "VELKOR_PASSWORD unset\nVELKOR_EARLY_PASSWORD unset\nVELKOR_KEPT=kept=as it is\n";
  const std::string standIn = (dir_ / testing::kStandInFileName).string();

  struct Launch {
    const char* name;
    bool takesAnEnvironment;
    std::function<Status()> start;
  };
  std::unique_ptr<Console> console;
  const Launch launches[] = {
      {"RunProgramCapturingOutput", true,
       [&] { return env().RunProgramCapturingOutput(InTool("version"), milliseconds(10000)).status(); }},
      {"RunProgram", kShellExecutionTakesAnEnvironment,
       [&] { return env().RunProgram(InTool("version"), milliseconds(10000)).status(); }},
      {"StartProgram", kShellExecutionTakesAnEnvironment, [&] { return env().StartProgram(InTool("version")); }},
      {"Console", true,
       [&] {
         console = env().NewConsole();
         return console->Start("\"" + standIn + "\" version");
       }},
  };
  for (const Launch& launch : launches) {
    if (!launch.takesAnEnvironment) continue;
    SCOPED_TRACE(launch.name);
    std::remove(seen.c_str());
    const Status started = launch.start();
    ASSERT_TRUE(started.ok()) << started.ToString();
    ASSERT_TRUE(WaitForFile(seen, milliseconds(10000))) << "the program did not run";
    EXPECT_EQ(velkor::testing::ReadFile(seen), expected);
    console.reset();
  }
}

}  // namespace
}  // namespace velkor::platform
