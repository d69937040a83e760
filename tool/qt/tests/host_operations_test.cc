// SPDX-License-Identifier: Apache-2.0
// The host operations that reach past the dialog's widgets: running a
// program (its output and its error output apart, how it ended), the
// clock, the core's timer, tooltips, and the quiet work of a timer tick.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "host_fixture.h"
#include "tool/qt/wait_cursor.h"

namespace dorvane::qt::testing {
namespace {

// Runs the dialog's host operations against real shell scripts, real timers and the computer's
// clock, and checks what the core would get back. Script() writes a program into the temporary
// folder and Run() hands it to RunProgram, whose result keeps outcome, exit code and the two
// outputs apart. The timer and quiet-work tests need the Qt event loop to turn, so they call
// WaitFor, qWait or processEvents before they look at the result. Start() must come before any use
// of dialog_, and Forget() follows it so that a test sees only its own calls and boxes.
bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first: the unsigned subtraction would wrap for a text shorter than end,
  // and compare would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs the event loop until done() or the time is up; done()'s last answer.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) QTest::qWait(10);
  // Asked once more after the loop, so a condition met during the last wait still counts. done()
  // therefore runs at least twice and must bear being repeated.
  return done();
}

class HostOperationsTest : public HostTest {
 protected:
  void SetUp() override {
    Start();
    Forget();
  }
  // A shell script in the program folder, executable.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_.File(name);
    dorvane::testing::WriteFile(path, "#!/bin/sh\n" + body);
    // Replaces the file's permission bits; without an execute bit the script could not be started
    // by its path.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments = {}, int timeoutMs = 10000) {
    return dialog_->RunProgram(program, arguments, timeoutMs);
  }
};

// --- RunProgram ------------------------------------------------------------

TEST_F(HostOperationsTest, StandardOutputAndStandardErrorComeApart) {
  // The script writes to output, error output and output again, so joining the channels in order
  // of arrival would fail the checks below.
  const ProgramRun run = Run(Script("both", "echo listed\necho 'error: device unauthorized.' >&2\necho more\n"));
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "listed\nmore\n");
  EXPECT_EQ(run.errorOutput, "error: device unauthorized.\n");
}

TEST_F(HostOperationsTest, AFailingProgramGivesItsExitCodeAndItsErrorOutput) {
  const ProgramRun run = Run(Script("fails", "echo 'adb: device offline' >&2\nexit 1\n"));
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errorOutput, "adb: device offline\n");
}

TEST_F(HostOperationsTest, ArgumentsArePassedAsTheyAreAndTheInputIsEmpty) {
  // The quoted "$@" keeps each argument one word, and cat returns only at the end of its input. An
  // input left open would hold the script there until the time limit, and "end" would be missing.
  const std::string program = Script("args", "for a in \"$@\"; do echo \"[$a]\"; done\ncat\necho end\n");
  // A plain word, one with a space, one outside ASCII and an empty one, which must arrive as "[]"
  // and not be dropped.
  const ProgramRun run = Run(program, {"shell", "echo a b", "名字", ""});
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.output, "[shell]\n[echo a b]\n[名字]\n[]\nend\n");
  EXPECT_EQ(run.errorOutput, "");
}

TEST_F(HostOperationsTest, AMissingOrNotExecutableProgramDoesNotStart) {
  ProgramRun run = Run(dir_.File("no-such-program"));
  EXPECT_EQ(run.outcome, RunOutcome::kNotStarted);
  dorvane::testing::WriteFile(dir_.File("plain"), "#!/bin/sh\necho hi\n");
  // Read permission alone: with no execute bit set at all, even root cannot run the file.
  std::filesystem::permissions(dir_.File("plain"), std::filesystem::perms::owner_read);
  run = Run(dir_.File("plain"));
  EXPECT_EQ(run.outcome, RunOutcome::kNotStarted);
  EXPECT_EQ(run.output, "");
}

TEST_F(HostOperationsTest, AProgramStillRunningAtTheLimitIsEndedAndTimedOut) {
  QElapsedTimer clock;
  clock.start();
  // exec puts sleep in the shell's own process, so ending the program leaves no child behind that
  // holds the pipes open. What was written before the 700 ms limit must still be returned.
  const ProgramRun run = Run(Script("slow", "echo started\necho waiting >&2\nexec sleep 30\n"), {}, 700);
  EXPECT_EQ(run.outcome, RunOutcome::kTimedOut);
  EXPECT_EQ(run.output, "started\n");
  EXPECT_EQ(run.errorOutput, "waiting\n");
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(HostOperationsTest, AProgramEndedByASignalExitedWithAFailingCodeNotATimeout) {
  // It crashes (SIGSEGV) at once, long before the limit.
  const ProgramRun crashed = Run(Script("crash", "echo partial\necho dying >&2\nkill -SEGV $$\n"));
  EXPECT_EQ(crashed.outcome, RunOutcome::kExited);
  // A death by signal is reported as a shell does, 128 plus the signal's number: 139 for SIGSEGV
  // here, 137 for SIGKILL below.
  EXPECT_EQ(crashed.exitCode, 128 + 11);
  EXPECT_EQ(crashed.output, "partial\n");
  EXPECT_EQ(crashed.errorOutput, "dying\n");
  // Killed by someone else.
  const ProgramRun killed = Run(Script("killed", "kill -KILL $$\n"));
  EXPECT_EQ(killed.outcome, RunOutcome::kExited);
  EXPECT_EQ(killed.exitCode, 128 + 9);
}

// adb, and the adb server it may leave running, never get our secrets;
// the rest of the environment they do get.
TEST_F(HostOperationsTest, OurSecretsStayOutOfTheProgramsEnvironment) {
  // Set in the test's own environment, which a child process inherits unless it is given another.
  qputenv("VELKOR_PASSWORD", "s3cret-1");
  qputenv("VELKOR_EARLY_PASSWORD", "654321");
  qputenv("DORVANE_TEST_KEPT", "kept");
  const ProgramRun run = Run(Script("env", "env\n"));
  qunsetenv("VELKOR_PASSWORD");
  qunsetenv("VELKOR_EARLY_PASSWORD");
  qunsetenv("DORVANE_TEST_KEPT");
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  // Shows that the environment was filtered, not emptied.
  EXPECT_THAT(run.output, ::testing::HasSubstr("DORVANE_TEST_KEPT=kept\n"));
  // Names and values are both looked for, so a value passed on under another name fails too.
  for (const char* secret : {"VELKOR_PASSWORD", "VELKOR_EARLY_PASSWORD", "s3cret-1", "654321"}) {
    EXPECT_THAT(run.output, ::testing::Not(::testing::HasSubstr(secret)));
  }
}

TEST_F(HostOperationsTest, ALargeErrorOutputDoesNotStallTheProgram) {
  // More than a pipe holds, on both channels.
  const ProgramRun run = Run(Script("loud",
                                    "i=0\nwhile [ $i -lt 3000 ]; do echo \"line $i of error output\" >&2; "
                                    "echo \"line $i of output\"; i=$((i+1)); done\n"));
  EXPECT_EQ(run.outcome, RunOutcome::kExited);
  EXPECT_EQ(run.exitCode, 0);
  // The 3000 lines come to 76,890 bytes, past the 65,536 a Linux pipe holds by default, so the
  // script can finish only if its error output is read while it runs.
  EXPECT_GT(run.errorOutput.size(), 65536u);
  EXPECT_TRUE(EndsWith(run.errorOutput, "\nline 2999 of error output\n"));
  EXPECT_TRUE(EndsWith(run.output, "\nline 2999 of output\n"));
}

// --- The clock ---------------------------------------------------------------

TEST_F(HostOperationsTest, UtcSecondsAreTheComputersClockSince1970) {
  // The call is bracketed by two readings, with equality allowed, because the second may turn
  // between them.
  const long long before = QDateTime::currentSecsSinceEpoch();
  const long long seconds = dialog_->UtcSeconds();
  const long long after = QDateTime::currentSecsSinceEpoch();
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  EXPECT_GT(seconds, 1704067200);  // after 2024-01-01, so seconds, not milliseconds
  EXPECT_LT(seconds, 4102444800);  // before 2100
}

// --- The core's timer ----------------------------------------------------------

TEST_F(HostOperationsTest, SetTimerStartsReplacesAndStopsThePeriod) {
  const QTimer& timer = dialog_->CoreTimer();
  int ticks = 0;
  // The lambda refers to a local of the test, so the timer must be stopped before the test
  // returns.
  QObject::connect(&timer, &QTimer::timeout, dialog_.get(), [&] { ++ticks; });

  dialog_->SetTimer(30);
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 30);
  EXPECT_FALSE(timer.isSingleShot());
  EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));  // it repeats

  dialog_->SetTimer(250);  // replaces the period
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 250);

  dialog_->SetTimer(0);
  EXPECT_FALSE(timer.isActive());
  ticks = 0;
  QTest::qWait(100);
  EXPECT_EQ(ticks, 0);
  dialog_->SetTimer(40);
  // The timer is started again first, so that the negative period has something to stop.
  dialog_->SetTimer(-1);  // stops too
  EXPECT_FALSE(timer.isActive());
}

TEST_F(HostOperationsTest, PeriodsMissedWhileTheDialogBlocksMakeOneTickNotMany) {
  int ticks = 0;
  QObject::connect(&dialog_->CoreTimer(), &QTimer::timeout, dialog_.get(), [&] { ++ticks; });
  dialog_->SetTimer(300);
  // Sleeping does not run the event loop, so the periods ending near 300, 600 and 900 ms cannot be
  // delivered until processEvents.
  QThread::msleep(1000);  // a blocking call: three periods pass
  QCoreApplication::processEvents();
  // A second pass would deliver a tick still queued; the next regular one is not due for about 200
  // ms.
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks, 1);
  dialog_->SetTimer(0);
}

// The ticks reach the core: its watch of adb's listing finds a second
// recorder and lists it in the chooser.
class TickTest : public HostTest {
 protected:
  void SetUp() override {
    // Must be set before Start(), which shows the chooser according to it.
    lib_.connectResult = 1;  // a library that selects: the chooser is shown
    Start();
    Forget();
  }
};

TEST_F(TickTest, TheCoresTimerTicksReachTheCore) {
  auto* combo = As<QComboBox>(IDC_RECORDER);
  ASSERT_EQ(combo->count(), 1);
  // Changes only what adb will say next; the chooser keeps its one entry until a tick asks again.
  StandInAdb({{"FAKE0001", "device"}, {"FAKE0002", "device"}});
  dialog_->SetTimer(50);
  EXPECT_TRUE(WaitFor([&] { return combo->count() == 2; }));
  // A recorder found by a tick is listed without a modal box.
  EXPECT_TRUE(boxes_.empty());
}

// --- Tooltips ---------------------------------------------------------------------

TEST_F(HostOperationsTest, SetItemToolTipSetsAndClearsAControlsTooltip) {
  dialog_->SetItemToolTip(IDC_RECORDER, "emulator-5556: 未授权");
  EXPECT_EQ(Control(IDC_RECORDER)->toolTip(), QStringLiteral("emulator-5556: 未授权"));
  dialog_->SetItemToolTip(IDC_STATUS, "line one\nline two");
  EXPECT_EQ(Control(IDC_STATUS)->toolTip(), QStringLiteral("line one\nline two"));
  dialog_->SetItemToolTip(IDC_RECORDER, "");
  EXPECT_EQ(Control(IDC_RECORDER)->toolTip(), QString());
  dialog_->SetItemToolTip(9999, "ignored");  // a control the dialog lacks
  // Setting tooltips touches widgets only and makes no library call.
  EXPECT_TRUE(lib_.calls.empty());
}

TEST_F(HostOperationsTest, ATooltipThatLooksLikeMarkupShowsAsPlainText) {
  const QString text = QStringLiteral("<b>adb</b> says: error: device '<ZFY>' not found & gone");
  dialog_->SetItemToolTip(IDC_CONNECTED, ToAnsi(text));
  const QString tip = Control(IDC_CONNECTED)->toolTip();
  // Qt draws such a tooltip as rich text, so the document below reads it the same way. Had the
  // tags not been escaped, "<b>" and "<ZFY>" would vanish from the plain text.
  ASSERT_TRUE(Qt::mightBeRichText(tip));
  QTextDocument shown;
  shown.setHtml(tip);
  EXPECT_EQ(shown.toPlainText(), text);
}

// --- Quiet work ---------------------------------------------------------------------

int OverrideShape() {
  const QCursor* cursor = QApplication::overrideCursor();
  // No cursor shape has the value -1, so it can stand for "no override cursor".
  return cursor == nullptr ? -1 : static_cast<int>(cursor->shape());
}

void PostKey(QWidget* target, Qt::Key key, const QString& text) {
  // Posted, not sent: the event waits in the queue, where DropQueuedInput can find it, and the
  // queue owns it from here on.
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

TEST_F(HostOperationsTest, DuringQuietWorkNoWaitCursorShowsAndNoInputIsDropped) {
  auto* password = As<QLineEdit>(IDC_PASSWORD);
  password->setFocus();
  {
    WaitCursor waiting;  // a call the user made
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    PostKey(password, Qt::Key_1, QStringLiteral("1"));
    DropQueuedInput();
  }
  EXPECT_EQ(OverrideShape(), -1);
  // Delivers whatever key events are left, so an empty field means they were removed and not
  // merely late.
  QCoreApplication::processEvents();
  EXPECT_EQ(password->text(), QString());  // typed while it blocked: dropped

  {
    // The same steps as above but for this object, which is made before the WaitCursor and, in
    // reverse order, destroyed after it.
    QuietWork tick;  // a timer tick
    WaitCursor waiting;
    EXPECT_EQ(OverrideShape(), -1);
    PostKey(password, Qt::Key_2, QStringLiteral("2"));
    DropQueuedInput();
  }
  EXPECT_EQ(OverrideShape(), -1);
  QCoreApplication::processEvents();
  EXPECT_EQ(password->text(), QStringLiteral("2"));  // typed during a tick: kept
  // Quiet work ends with its scope; were it to last, later user calls would show no wait cursor.
  EXPECT_FALSE(QuietWork::UnderWay());
}

}  // namespace
}  // namespace dorvane::qt::testing
