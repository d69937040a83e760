// SPDX-License-Identifier: Apache-2.0
// The parts of the Win32 host that need no window: the profile functions on
// real files, the open-file filter list, the code page's text rule, the
// clock, the running of programs, the program's start and end, the wait
// cursor's nesting, the recorders' claim.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/recorder_claim.h"
#include "platform/env.h"
#include "tool/core/texts.h"
#include "tool/win32/app.h"
#include "tool/win32/own_environment.h"
#include "tool/win32/wait_cursor.h"
#include "tool/win32/win32_dialog_host.h"

namespace dorvane::win32::testing {
namespace {

using ::testing::ElementsAre;

// --- Profile -------------------------------------------------------------------

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, base), 0u);
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempFileNameA(base, "dvt", 0, folder), 0u);
    // GetTempFileNameA, given 0 as its number, picks an unused name and creates an empty file
    // under it. That file must go before a folder can take the name, or CreateDirectoryA fails
    // because the name exists.
    DeleteFileA(folder);
    ASSERT_TRUE(CreateDirectoryA(folder, nullptr));
    folder_ = folder;
  }
  void TearDown() override {
    DeleteFileA(Ini().c_str());
    // One test puts a folder where the file belongs. DeleteFileA does not remove a folder and
    // RemoveDirectoryA does not remove a file, so both are tried and the one that does not fit
    // just fails. The outer folder comes last because only an empty folder can be removed.
    RemoveDirectoryA((folder_ + "\\Config.ini").c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  std::string Ini() const { return folder_ + "\\Config.ini"; }
  // Replaces the whole file. Binary mode keeps "\r\n" from becoming "\r\r\n" and leaves code page
  // bytes alone; the stream closes on return, so a read that follows finds everything on disk.
  void Write(const std::string& bytes) {
    std::ofstream out(Ini(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Contents() const {
    std::ifstream in(Ini(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Reads through the host under test. The default "dflt" is a value no test writes, so a key that
  // was not found can't pass for one that was.
  std::string Read(const std::string& section, const std::string& key, const std::string& defaultValue = "dflt") {
    return host_.ReadProfileValue(section, key, defaultValue, Ini());
  }

  std::string folder_;
  Win32DialogHost host_{nullptr, nullptr, nullptr};
};

// Goes through the ways a value can be missing, in order: no file yet, a file without the section,
// a section without the key. The last read passes an empty default, which must come back empty.
TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
  EXPECT_EQ(Read("language", "language", "1"), "1");
  Write("[text]\r\nchinese={}\r\n");
  EXPECT_EQ(Read("language", "language", "1"), "1");
  EXPECT_EQ(Read("text", "english", ""), "");
}

TEST_F(ProfileTest, ReadsNamesWithoutCaseAndKeepsTheBytes) {
  // Code page 936 bytes, one of them a character whose second byte is a
  // backslash; a value far longer than the core keeps.
  const std::string gbk = "{\"window\":\"\xC5\xE4\xD6\xC3\x95\x5C\"}";
  const std::string longValue(5000, 'v');
  // The section and key stand in other letter case here than in the reads below, and the 2 has
  // spaces on both sides that must not reach the caller.
  Write("; comment\r\n[Language]\r\nLANGUAGE = 2 \r\n[text]\r\nchinese=" + gbk + "\r\nenglish=" + longValue +
        "\r\nquoted=\"  spaced  \"\r\n");
  EXPECT_EQ(Read("language", "language"), "2");
  EXPECT_EQ(Read("TEXT", "Chinese"), gbk);
  EXPECT_EQ(Read("text", "english"), longValue) << "read whole; the core does the cut";
  // The outer quotes are taken off and the spaces inside them stay. The JSON value above keeps its
  // quotes because it starts with a brace, not a quote.
  EXPECT_EQ(Read("text", "quoted"), "  spaced  ");
}

TEST_F(ProfileTest, WritingCreatesWhatIsMissingAndKeepsTheRest) {
  // No file exists at this point, so this write has to create the file, the section and the key.
  ASSERT_TRUE(host_.WriteProfileValue("language", "language", "2", Ini()));
  EXPECT_EQ(Read("language", "language"), "2");

  const std::string chinese = "{\"window\":\"\xC5\xE4\xD6\xC3\xB9\xA4\xBE\xDF\"}";
  Write("; Dorvane\r\n[language]\r\nlanguage=1\r\n\r\n[text]\r\n; Chinese\r\nchinese=" + chinese + "\r\n");
  // Names the section and key in another case than the file does. A comparison that minded case
  // would add a second entry and leave "language=1" standing, which the search below would find.
  ASSERT_TRUE(host_.WriteProfileValue("LANGUAGE", "Language", "2", Ini()));
  ASSERT_TRUE(host_.WriteProfileValue("other", "key", "v", Ini()));
  const std::string written = Contents();
  EXPECT_THAT(written, ::testing::HasSubstr("; Dorvane"));
  EXPECT_THAT(written, ::testing::HasSubstr("; Chinese"));
  EXPECT_EQ(written.find("language=1"), std::string::npos) << "replaced, not added";
  EXPECT_EQ(Read("language", "language"), "2");
  // The value was not touched by either write, so its code page 936 bytes must come through the
  // rewriting of the file unchanged.
  EXPECT_EQ(Read("text", "chinese"), chinese);
  EXPECT_EQ(Read("other", "key"), "v");
}

TEST_F(ProfileTest, WritingWhereNoFileCanBeIsAFailure) {
  EXPECT_FALSE(host_.WriteProfileValue("language", "language", "2", folder_ + "\\no\\such\\folder\\Config.ini"));
  // A folder now holds the file's own name, so the parent exists and yet no file can be opened
  // there. This is a different failure from the missing parent above.
  ASSERT_TRUE(CreateDirectoryA(Ini().c_str(), nullptr));
  EXPECT_FALSE(host_.WriteProfileValue("language", "language", "2", Ini()));
  EXPECT_EQ(Read("language", "language", "1"), "1");
}

// --- The open-file dialog's filter list -----------------------------------------

TEST(OpenFileFilterTest, DescriptionsAndPatternsEachEndInAZero) {
  struct Case {
    const char* what;
    std::vector<FileFilter> filters;
    // Zeros included. Literals with zeros inside need their length spelled out, since a
    // std::string made from a plain literal stops at the first zero. For "no description" that is
    // 5+1+5+1+3+1+3+1, plus 1 for the zero that ends the list: 21.
    std::string expected;
  };
  // The rules these rows fix: patterns are joined by semicolons; an empty description is replaced
  // by its patterns; a filter with no patterns, or only a blank one, gets "*.*"; a text with a
  // zero byte is cut there, so "*.jpg\0*.exe" leaves "*.jpg"; no filters at all still gives the
  // ending zero.
  const Case cases[] = {
      {"the picture dialog's",
       {{kPictureFilterName, {"*.jpg", "*.jpeg", "*.png", "*bmp"}}, {kAllFilesFilterName, {"*.*"}}},
       std::string(kPictureFilterName) + '\0' + "*.jpg;*.jpeg;*.png;*bmp" + '\0' + kAllFilesFilterName + '\0' + "*.*" +
           '\0' + '\0'},
      // An empty description would end the list where it stands.
      {"no description", {{"", {"*.txt"}}, {"All", {"*.*"}}},
       std::string("*.txt\0*.txt\0All\0*.*\0\0", 21)},
      {"no patterns", {{"Any", {}}, {"Blank", {""}}}, std::string("Any\0*.*\0Blank\0*.*\0\0", 19)},
      {"a zero byte inside", {{std::string("Pic\0tures", 9), {std::string("*.jpg\0*.exe", 11)}}},
       std::string("Pic\0*.jpg\0\0", 11)},
      {"no filters", {}, std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenFileFilterString(c.filters), c.expected);
  }
}

// --- The ANSI code page ---------------------------------------------------------

TEST(CodePageTest, TheRuleFollowsTheCodePagesCharacterSize) {
  struct Case {
    unsigned codePage;
    unsigned maxCharSize;
    CodePage expected;
  };
  // Code page 65001 gives kUtf8. The pages with characters of at most two bytes give kGbk, 950 as
  // well as 936, and those of one byte give kSingleByte.
  const Case cases[] = {
      {936, 2, CodePage::kGbk},        {950, 2, CodePage::kGbk},
      {65001, 4, CodePage::kUtf8},     {1252, 1, CodePage::kSingleByte},
      {1251, 1, CodePage::kSingleByte},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageFor(c.codePage, c.maxCharSize), c.expected) << c.codePage;
  }
}

// --- The clock -------------------------------------------------------------------

FILETIME FileTime(unsigned long long intervals) {
  // Splits the 64-bit count into the two halves a FILETIME holds: 0x100000000 becomes low 0 and
  // high 1.
  return FILETIME{static_cast<DWORD>(intervals & 0xFFFFFFFFu), static_cast<DWORD>(intervals >> 32)};
}

TEST(ClockTest, FileTimesBecomeWholeSecondsSince1970RoundedDown) {
  // The 11644473600 seconds from 1601 to 1970, times 10000000 intervals a second. The last check
  // below, a file time of 0, gives the same number of seconds as a negative.
  constexpr unsigned long long k1970 = 116444736000000000ULL;  // 100 ns intervals from 1601
  constexpr unsigned long long kSecond = 10000000ULL;
  EXPECT_EQ(UnixSecondsFromFileTime(FileTime(k1970)), 0);
  EXPECT_EQ(UnixSecondsFromFileTime(FileTime(k1970 + kSecond - 1)), 0);
  EXPECT_EQ(UnixSecondsFromFileTime(FileTime(k1970 + kSecond)), 1);
  // 2024-01-01 00:00:00.5 UTC; 2038-01-19 03:14:08, past 32 bits.
  EXPECT_EQ(UnixSecondsFromFileTime(FileTime(k1970 + 1704067200ULL * kSecond + kSecond / 2)), 1704067200);
  // 2147483648 is one more than a signed 32-bit number holds, so a result narrowed to 32 bits
  // would fail here.
  EXPECT_EQ(UnixSecondsFromFileTime(FileTime(k1970 + 2147483648ULL * kSecond)), 2147483648LL);
  // One interval before 1970 is -1/10000000 of a second. Integer division in C++ cuts toward zero
  // and would give 0; rounding down must give -1. A subtraction left unsigned would wrap to a huge
  // number instead.
  EXPECT_EQ(UnixSecondsFromFileTime(FileTime(k1970 - 1)), -1) << "before 1970, down too";
  EXPECT_EQ(UnixSecondsFromFileTime(FileTime(0)), -11644473600LL);
}

TEST(ClockTest, UtcSecondsIsTheComputersClock) {
  Win32DialogHost host(nullptr, nullptr, nullptr);
  // The host's reading is held between two readings of the C runtime's clock, so the test needs no
  // tolerance for how long the call takes.
  const long long before = static_cast<long long>(std::time(nullptr));
  const long long now = host.UtcSeconds();
  const long long after = static_cast<long long>(std::time(nullptr));
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

// --- Running a program -----------------------------------------------------------

// run_program_child.exe beside this program (run_program_child.cc).
class ProgramRunTest : public ::testing::Test {
 protected:
  static std::string Folder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program = path;
    // Cuts before the last backslash, so "C:\t\host_test.exe" gives "C:\t"; callers add the
    // backslash themselves.
    return program.substr(0, program.find_last_of('\\'));
  }
  static std::string Child() { return Folder() + "\\run_program_child.exe"; }
  // The default limit of a minute only guards against a hang. The test of the limit itself passes
  // a short one.
  ProgramRun Run(const std::vector<std::string>& arguments, int timeoutMs = 60000) {
    return host_.RunProgram(Child(), arguments, timeoutMs);
  }

  Win32DialogHost host_{nullptr, nullptr, nullptr};
};

TEST_F(ProgramRunTest, OutputAndErrorAreCapturedApart) {
  // The arguments are orders to the child, carried out in turn. The two "out:" texts must arrive
  // joined in order, with the "err:" text between them kept out, and "\r\n" and a lone "\n" both
  // unchanged.
  const ProgramRun run = Run({"out:List of devices attached\r\n", "err:error: device offline\n", "out:\r\n", "exit:3"});
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.output, "List of devices attached\r\n\r\n");
  EXPECT_EQ(run.errorOutput, "error: device offline\n");

  const ProgramRun quiet = Run({});
  EXPECT_EQ(quiet.outcome, RunOutcome::kExited);
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.errorOutput, "");
}

TEST_F(ProgramRunTest, EachArgumentArrivesAsItIs) {
  // Each argument is hard to quote in its own way. "ends in \" is the worst: its spaces call for
  // quotes, and a backslash right before the closing quote would escape that quote unless doubled,
  // running this argument into the next.
  const ProgramRun run = Run({"out:two words|", "out:\"quoted\"|", "out:back\\slash\\|", "out:ends in \\",
                              "out:|\xD5\xC5\xC8\xFD"});
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.output, "two words|\"quoted\"|back\\slash\\|ends in \\|\xD5\xC5\xC8\xFD");
}

TEST_F(ProgramRunTest, StandardInputIsEmpty) {
  const ProgramRun run = Run({"stdin"});
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.output, "stdin:0");
}

TEST_F(ProgramRunTest, MuchOnBothPipesStallsNeither) {
  // Far more than a pipe holds, on each, by turns: a host that read one pipe
  // alone, or each to its end in turn, would leave the program stuck.
  constexpr std::size_t kBytes = 1000000;
  const ProgramRun run = Run({"flood:" + std::to_string(kBytes), "exit:7"});
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(run.output.size(), kBytes);
  EXPECT_EQ(run.errorOutput.size(), kBytes);
  // The child writes only 'o' to its output and only 'e' to its error output, so one foreign byte
  // shows that the pipes were mixed. The sizes above show that nothing was lost.
  EXPECT_EQ(run.output.find_first_not_of('o'), std::string::npos);
  EXPECT_EQ(run.errorOutput.find_first_not_of('e'), std::string::npos);
}

// adb, and the adb server it may leave running, never get our secrets;
// the rest of the environment they do get.
TEST_F(ProgramRunTest, OurSecretsStayOutOfTheProgramsEnvironment) {
  SetEnvironmentVariableA("VELKOR_PASSWORD", "s3cret-1");
  SetEnvironmentVariableA("velkor_early_password", "654321");  // names are the same in any case
  SetEnvironmentVariableA("DORVANE_TEST_KEPT", "kept");
  const ProgramRun run = Run({"env:VELKOR_PASSWORD", "env:VELKOR_EARLY_PASSWORD", "env:DORVANE_TEST_KEPT"});
  // A null value removes the variable. These belong to the whole test process, so left in place
  // they would reach the programs and tests run later.
  SetEnvironmentVariableA("VELKOR_PASSWORD", nullptr);
  SetEnvironmentVariableA("velkor_early_password", nullptr);
  SetEnvironmentVariableA("DORVANE_TEST_KEPT", nullptr);
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  // The kept variable shows that the secrets were taken out one by one; a child started with an
  // empty environment would fail here.
  EXPECT_EQ(run.output, "VELKOR_PASSWORD unset|VELKOR_EARLY_PASSWORD unset|DORVANE_TEST_KEPT=kept|");
}

TEST_F(ProgramRunTest, AProgramPastTheLimitIsEndedWithWhatItWroteKept) {
  const ULONGLONG start = GetTickCount64();
  const ProgramRun run = Run({"out:started", "err:warming up", "sleep:60000"}, 1500);
  const ULONGLONG took = GetTickCount64() - start;
  EXPECT_EQ(run.outcome, RunOutcome::kTimedOut);
  EXPECT_EQ(run.output, "started");
  EXPECT_EQ(run.errorOutput, "warming up");
  // The child would sleep for 60 s. At least 1.5 s shows that the limit was not cut short, and
  // under 20 s that the child was ended, not waited for.
  EXPECT_GE(took, 1500u);
  EXPECT_LT(took, 20000u);
}

TEST_F(ProgramRunTest, AProgramThatEndedIsNotWaitedForWhatItLeftRunning) {
  // Like adb starting its server: the server keeps both pipes open.
  const ULONGLONG start = GetTickCount64();
  // The process left behind lives 30 s, longer than the 20 s allowed below. A host that read the
  // pipes until they closed would therefore fail, though it would return the right texts.
  const ProgramRun run = Run({"spawn:30000", "out:done", "err:daemon started"});
  const ULONGLONG took = GetTickCount64() - start;
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "done");
  EXPECT_EQ(run.errorOutput, "daemon started");
  EXPECT_LT(took, 20000u);
}

TEST_F(ProgramRunTest, AProgramThatIsNotThereIsNotStarted) {
  const ProgramRun run = host_.RunProgram(Folder() + "\\no_such_program.exe", {"out:x"}, 5000);
  EXPECT_EQ(run.outcome, RunOutcome::kNotStarted);
  // No program ran, so there is no exit code; -1 keeps this apart from the 0 of a program that
  // ended well.
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errorOutput, "");
}

// --- Start and end ----------------------------------------------------------------

struct StepLog {
  // Static because the recording steps are lambdas that capture nothing. The log therefore
  // outlives a test, and each test clears it and sets socketsStart before it runs.
  static std::vector<std::string> steps;
  static bool socketsStart;
};
std::vector<std::string> StepLog::steps;
bool StepLog::socketsStart = true;

ProgramSteps RecordingSteps() {
  // The two steps that only supply the text and the caption add nothing to the log. They show up
  // only through the "box" entry, if the message box is reached.
  return ProgramSteps{
      [] { StepLog::steps.push_back("controls"); },
      [] { StepLog::steps.push_back("restart"); },
      [] {
        StepLog::steps.push_back("sockets");
        return StepLog::socketsStart;
      },
      [] { StepLog::steps.push_back("sockets end"); },
      [] { return std::string("text 103"); },
      [] { return std::string("Dorvane"); },
      [](const std::string& text, const std::string& caption) {
        StepLog::steps.push_back("box " + caption + ": " + text);
      },
      [] { StepLog::steps.push_back("dialog"); },
  };
}

TEST(RunProgramTest, RunsTheDialogBetweenTheSocketsStartAndEnd) {
  StepLog::steps.clear();
  StepLog::socketsStart = true;
  EXPECT_EQ(RunProgram(RecordingSteps()), 0);
  EXPECT_THAT(StepLog::steps, ElementsAre("controls", "restart", "sockets", "dialog", "sockets end"));
}

TEST(RunProgramTest, WithoutSocketsShowsString103AndEndsWithoutTheDialog) {
  StepLog::steps.clear();
  StepLog::socketsStart = false;
  EXPECT_EQ(RunProgram(RecordingSteps()), 1);
  // No "sockets end" here: a start that failed must not be paired with an end, and the dialog must
  // not open.
  EXPECT_THAT(StepLog::steps, ElementsAre("controls", "restart", "sockets", "box Dorvane: text 103"));
}

// --- Dorvane's own environment -----------------------------------------------------------

// velkorctl's password leaves both copies of the environment, the process's
// (which shell execution hands to adb) and the C runtime's; the early
// build's, which the library reads at each login, stays.
TEST(OwnEnvironmentTest, VelkorctlsPasswordLeavesBothCopiesAndTheEarlyBuildsStays) {
  // _putenv_s changes the C runtime's copy and the process's together, so both hold the variable
  // before the call. They are then checked apart: GetEnvironmentVariableA reads the process's
  // copy, std::getenv the C runtime's.
  _putenv_s("VELKOR_PASSWORD", "s3cret-1");
  _putenv_s("VELKOR_EARLY_PASSWORD", "654321");
  ForgetVelkorctlPassword();
  char buffer[64];
  EXPECT_EQ(GetEnvironmentVariableA("VELKOR_PASSWORD", buffer, sizeof buffer), 0u);
  EXPECT_EQ(std::getenv("VELKOR_PASSWORD"), nullptr);
  ASSERT_NE(std::getenv("VELKOR_EARLY_PASSWORD"), nullptr);
  EXPECT_STREQ(std::getenv("VELKOR_EARLY_PASSWORD"), "654321");
  // An empty value makes _putenv_s remove the variable, so later tests do not find it.
  _putenv_s("VELKOR_EARLY_PASSWORD", "");
}

// --- The wait cursor ------------------------------------------------------------------

TEST(WaitCursorTest, ShowsFromTheOutermostBeginToItsEndExceptWhilePaused) {
  WaitCursor cursor;
  EXPECT_FALSE(cursor.Showing());
  {
    WaitCursor::Scope outer(&cursor);
    EXPECT_TRUE(cursor.Showing());
    {
      WaitCursor::Scope inner(&cursor);  // a handler run from inside another
      {
        WaitCursor::Pause box(&cursor);  // a message box it opened
        EXPECT_FALSE(cursor.Showing());
        // Pauses nest as scopes do. Both end at the same brace, the inner first, and the cursor
        // may show again only after the second has ended.
        WaitCursor::Pause nested(&cursor);
        EXPECT_FALSE(cursor.Showing());
      }
      EXPECT_TRUE(cursor.Showing());
    }
    EXPECT_TRUE(cursor.Showing()) << "the inner end is not the outer one";
  }
  EXPECT_FALSE(cursor.Showing());
  // Ends and resumes without a begin change nothing.
  cursor.End();
  cursor.Resume();
  // Shows that the unmatched calls left no debt: had End taken a count from 0 to -1, this Begin
  // would only bring it back to 0 and the cursor would stay hidden.
  cursor.Begin();
  EXPECT_TRUE(cursor.Showing());
  cursor.End();
  EXPECT_FALSE(cursor.Showing());
}

// --- The recorders' claim ----------------------------------------------------------

// velkor's own claim in the prefix's temporary folder, taken the way
// velkorctl takes it.
velkor::Result<velkor::RecorderClaim> ClaimAs(const std::string& program, const std::string& serial) {
  velkor::ClaimRequest request;
  request.serial = serial;
  request.program = program;
  return velkor::ClaimRecorder(velkor::platform::DefaultEnv(), request);
}

TEST(RecorderClaimTest, ARecorderClaimedElsewhereIsBusyAndAFreeOneIsClaimedByDorvaneUntilReleased) {
  // A serial of this run's own, so another run in the same prefix is no holder.
  const std::string serial = "claim-test-" + std::to_string(GetCurrentProcessId());
  // This one process plays both programs, so the holder's pid is its own in both directions, and a
  // claim must be refused even to the process that already has it.
  const std::string pid = std::to_string(GetCurrentProcessId());
  Win32DialogHost host{nullptr, nullptr, nullptr};
  {
    // The claim lasts as long as this object. The closing brace of the block gives it up, and the
    // host's next attempt relies on that.
    velkor::Result<velkor::RecorderClaim> other = ClaimAs("velkorctl", serial);
    ASSERT_TRUE(other.ok()) << other.status().ToString();
    const ClaimOutcome busy = host.ClaimRecorder(serial);
    EXPECT_EQ(busy.hold, nullptr);
    EXPECT_EQ(busy.status.cause(), velkor::Cause::kRecorderBusy) << busy.status.ToString();
    EXPECT_EQ(busy.holder, "velkorctl, pid " + pid);
  }
  ClaimOutcome held = host.ClaimRecorder(serial);
  ASSERT_NE(held.hold, nullptr) << held.status.ToString();
  // The same conflict seen from the other side: the host's claim must stop velkorctl's way of
  // claiming, and the message must name Dorvane as the holder.
  const velkor::Result<velkor::RecorderClaim> meanwhile = ClaimAs("velkorctl", serial);
  EXPECT_EQ(meanwhile.status().cause(), velkor::Cause::kRecorderBusy);
  EXPECT_THAT(meanwhile.status().message(), ::testing::HasSubstr("(Dorvane, pid " + pid + ")"));
  // Dropping the hold is what releases the recorder; the host itself stays alive, so the claim
  // can't be tied to the host's lifetime.
  held.hold.reset();
  EXPECT_TRUE(ClaimAs("velkorctl", serial).ok());
}

}  // namespace
}  // namespace dorvane::win32::testing
