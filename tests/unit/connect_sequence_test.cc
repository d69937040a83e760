// SPDX-License-Identifier: Apache-2.0
// The connect sequence on a fake environment: the removal that begins it,
// the refused first connect, "shell adbenable", the forwarding, the second
// connect, the retries while adb says the device is offline, a bridge tool
// that cannot start and a second connect that is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/bridge_commands.h"
#include "link_fake_fixture.h"

namespace velkor::testing {
namespace {

using platform::LaunchOutcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Form = FakeLaunch::Form;

// The login answer that makes InitDevice return 1. Tests queue it, framed, for each login that is
// to succeed.
constexpr char kAccepted[] = R"({"errCode":200})";

// The queued results are used in order: the first connect is refused, the second accepted, and the
// answer then serves the login. The refusal is what brings the two device commands into the
// sequence.
TEST_F(FakeLinkTest, StandardConnectRemovesThenConnectsAndOnRefusalEnablesForwardsAndConnectsAgain) {
  env_.QueueConnect(false);
  env_.QueueConnect(true);
  env_.QueueAnswer(Framed(kAccepted));
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
  EXPECT_EQ(retCode, 1);
  EXPECT_THAT(env_.LaunchLines(),
              ElementsAre("forward --remove tcp:8888", "shell adbenable", "forward tcp:8888 tcp:9000"));
  // Each command is awaited under the same limit, in contrast to Cmd, which starts the tool and
  // does not wait.
  for (const FakeLaunch& launch : env_.Launches()) {
    EXPECT_EQ(launch.form, Form::kAwaited);
    EXPECT_EQ(launch.limit, kBridgeWait);
    EXPECT_EQ(launch.program.directory, ToolDirectory());
    EXPECT_EQ(launch.program.program, "adb");
  }
  EXPECT_THAT(env_.ConnectPorts(), ElementsAre(kLocalPort, kLocalPort));
  // The first refusal is an expected step of the sequence and prints nothing. Only a refusal after
  // the forwarding is reported, see RefusedAfterForwardingSaysConnectError.
  EXPECT_EQ(env_.Output(), "");
  EXPECT_TRUE(lib->link().hasSocket());
}

// The removal comes before the first connect, so it appears even though nothing else has to be
// run.
TEST_F(FakeLinkTest, StandardConnectThatIsAcceptedAtOnceOnlyRemoves) {
  env_.QueueConnect(true);
  env_.QueueAnswer(Framed(kAccepted));
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("forward --remove tcp:8888"));
  EXPECT_THAT(env_.ConnectPorts(), ElementsAre(kLocalPort));
}

// This variant does not try the port before it forwards, so a single queued connect is enough.
TEST_F(FakeLinkTest, EarlyConnectRemovesForwardsThenConnectsOnce) {
  env_.QueueConnect(true);
  env_.QueueAnswer(Framed(kAccepted));
  auto lib = MakeLibrary(Variant::kEarly);
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("forward --remove tcp:8888", "forward tcp:8888 tcp:9000"));
  EXPECT_THAT(env_.ConnectPorts(), ElementsAre(kLocalPort));
}

// No connect is queued, so each attempt is refused. Both variants end with the same output and
// return code and differ only in the commands that led there.
TEST_F(FakeLinkTest, RefusedAfterForwardingSaysConnectError) {
  struct Case {
    Variant variant;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {Variant::kStandard, {"forward --remove tcp:8888", "shell adbenable", "forward tcp:8888 tcp:9000"}},
      {Variant::kEarly, {"forward --remove tcp:8888", "forward tcp:8888 tcp:9000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VariantName(c.variant));
    // A fresh environment for each case, so that output, launches and sockets are not carried over
    // from the one before.
    FakeEnv env;
    Library lib(env, c.variant, "123456");
    uint16_t retCode = 0;
    EXPECT_EQ(lib.InitDevice("123456", &retCode), 0);
    EXPECT_EQ(env.Output(), "connect error !");
    EXPECT_EQ(retCode, 2);
    EXPECT_FALSE(lib.link().hasSocket());
    EXPECT_EQ(env.LaunchLines(), c.lines);
    // After a refused last connect the socket is closed at once, unlike the one left over in
    // BridgeToolThatCannotStartFailsWithItsMessage.
    EXPECT_EQ(env.LiveSockets(), 0);
  }
}

TEST_F(FakeLinkTest, BridgeToolThatCannotStartFailsWithItsMessage) {
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    FakeEnv env;
    env.SetLaunchHandler([](const FakeLaunch&) { return CouldNotStart(); });
    Library lib(env, variant, "123456");
    uint16_t retCode = 0;
    EXPECT_EQ(lib.InitDevice("123456", &retCode), 0);
    EXPECT_EQ(env.Output(), "execute adb.exe error\r\n");
    EXPECT_EQ(retCode, 2);
    // The standard connect tried the port first: its unconnected socket
    // stays until the next disconnect closes it.
    EXPECT_EQ(lib.link().hasSocket(), variant == Variant::kStandard);
    // No retry of a command that could not start.
    size_t expected = variant == Variant::kStandard ? 3 : 2;
    // Three are the removal, the enabling and the forwarding; two are the removal and the
    // forwarding. A command that cannot start does not keep the later ones from being tried.
    EXPECT_EQ(env.LaunchLines().size(), expected);
    lib.ReleaseDevice();
    EXPECT_FALSE(lib.link().hasSocket());
  }
}

// adb exits with 1 while the device it has only just found is "offline".
TEST_F(FakeLinkTest, DeviceCommandsAreRepeatedWhileTheDeviceIsOffline) {
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    FakeEnv env;
    // The first device command of each variant, which is the one that meets the offline device.
    const std::string repeated = variant == Variant::kEarly ? "forward tcp:8888 tcp:9000" : "shell adbenable";
    env.SetLaunchHandler([&](const FakeLaunch& launch) {
      // The time is that of the fake clock at the start of the run. With a pause of 200 ms, 700
      // falls between two runs, so the expected count does not hinge on a boundary.
      bool offline = launch.at < milliseconds(700) && launch.program.argumentLine == repeated;
      return LaunchReply(LaunchOutcome::Exited(offline ? 1 : 0));
    });
    // The standard connect reaches its device commands only after a refusal, so one has to be
    // queued first.
    if (variant == Variant::kStandard) env.QueueConnect(false);
    env.QueueConnect(true);
    env.QueueAnswer(Framed(kAccepted));
    Library lib(env, variant, "123456");
    uint16_t retCode = 0;
    EXPECT_EQ(lib.InitDevice("123456", &retCode), 1);
    std::vector<std::string> expected{"forward --remove tcp:8888"};
    // At 0, 200, 400 and 600 ms offline; online at 800.
    for (int i = 0; i < 5; ++i) expected.push_back(repeated);
    // The device is online by now, so the forwarding succeeds on its first run.
    if (variant == Variant::kStandard) expected.push_back("forward tcp:8888 tcp:9000");
    EXPECT_EQ(env.LaunchLines(), expected);
  }
}

TEST_F(FakeLinkTest, RetriesEndWithinFiveSeconds) {
  env_.SetLaunchHandler([](const FakeLaunch& launch) {
    // The removal succeeds, so the failures and repeats counted below belong to the forwarding
    // alone.
    bool removal = launch.program.argumentLine.find("--remove") != std::string::npos;
    return LaunchReply(LaunchOutcome::Exited(removal ? 0 : 1));
  });
  auto lib = MakeLibrary(Variant::kEarly);
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);
  // A failed forwarding that did start counts as started: the connect is
  // tried and refused.
  EXPECT_EQ(env_.Output(), "connect error !");
  auto launches = env_.Launches();
  ASSERT_EQ(launches.size(), 1u + 25u);  // the removal, then the forwarding at 0, 200, ... 4800 ms
  // The next run would begin at 4800 + 200 = 5000 ms, which no longer counts as within the five
  // seconds.
  EXPECT_EQ(launches.back().at, milliseconds(4800));
  // Starts at 2 because entry 0 is the removal and entry 1 the first forwarding; the gap between
  // those two is not a retry pause.
  for (size_t i = 2; i < launches.size(); ++i) EXPECT_EQ(launches[i].at - launches[i - 1].at, kDeviceRetryPause);
}

TEST_F(FakeLinkTest, RetriesCountTheTimeTheToolTakes) {
  // Each run of the tool takes 2 s and fails: runs begin at 0, 2.2 and
  // 4.4 s; the next would begin after the 5 s.
  env_.SetLaunchHandler([](const FakeLaunch& launch) {
    if (launch.program.argumentLine.find("--remove") != std::string::npos) return FakeLaunchReply{};
    // The second argument is how long the run lasts on the fake clock. 2000 ms of running and 200
    // ms of pause put the starts 2200 ms apart.
    return LaunchReply(LaunchOutcome::Exited(1), std::chrono::seconds(2));
  });
  auto lib = MakeLibrary(Variant::kEarly);
  uint16_t retCode = 0;
  lib->InitDevice("123456", &retCode);
  auto launches = env_.Launches();
  ASSERT_EQ(launches.size(), 4u);
  // The removal takes no time on the fake clock, so the first forwarding still begins at 0.
  EXPECT_EQ(launches[1].at, milliseconds(0));
  EXPECT_EQ(launches[2].at, milliseconds(2200));
  EXPECT_EQ(launches[3].at, milliseconds(4400));
}

TEST_F(FakeLinkTest, ToolStillRunningAtItsLimitIsNotRepeated) {
  env_.SetLaunchHandler([](const FakeLaunch& launch) {
    if (launch.program.argumentLine.find("--remove") != std::string::npos) return FakeLaunchReply{};
    // Thirty seconds is far beyond the limit, so the wait ends before the tool does. The exit
    // status 1 never comes into play, and the command is not repeated as a failed one would be.
    return LaunchReply(LaunchOutcome::Exited(1), std::chrono::seconds(30));
  });
  auto lib = MakeLibrary(Variant::kEarly);
  uint16_t retCode = 0;
  lib->InitDevice("123456", &retCode);
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("forward --remove tcp:8888", "forward tcp:8888 tcp:9000"));
  // Exactly one wait has passed: neither the rest of the thirty seconds nor a retry pause is
  // added.
  EXPECT_EQ(env_.Elapsed(), kBridgeWait);
}

// The selection is put in front of each command, the removal included. Clearing it with an empty
// serial takes effect from the next command, here the removal made by ReleaseDevice.
TEST_F(FakeLinkTest, SelectedDeviceIsNamedInEveryCommandLine) {
  auto lib = MakeLibrary();
  EXPECT_EQ(lib->SelectDevice("SER123"), 1);
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);  // nothing listens
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("-s SER123 forward --remove tcp:8888", "-s SER123 shell adbenable",
                                              "-s SER123 forward tcp:8888 tcp:9000"));
  env_.ForgetLaunches();
  EXPECT_EQ(lib->SelectDevice(""), 1);  // clears the selection
  lib->ReleaseDevice();
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("forward --remove tcp:8888"));
}

// The serial is quoted when the line is built; unquoted, adb would get "my" as the serial and
// "phone" as the command.
TEST_F(FakeLinkTest, SerialWithBlanksStaysOneArgument) {
  auto lib = MakeLibrary();
  EXPECT_EQ(lib->SelectDevice("my phone"), 1);
  // Called directly because this test does not log in. A release on an untouched library runs no
  // command, as ReleaseBeforeAnyLoginDoesNothing shows.
  lib->link().LocateDirectories();
  lib->ReleaseDevice();
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("-s \"my phone\" forward --remove tcp:8888"));
}

// The selection is refused with 0, and the command lines that follow carry no -s.
TEST_F(FakeLinkTest, EarlyBuildHasNoSelection) {
  auto lib = MakeLibrary(Variant::kEarly);
  EXPECT_EQ(lib->SelectDevice("SER123"), 0);
  uint16_t retCode = 0;
  lib->InitDevice("123456", &retCode);
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("forward --remove tcp:8888", "forward tcp:8888 tcp:9000"));
}

// 89 characters is the longest serial taken. A refused one leaves the earlier selection in place
// instead of clearing it.
TEST_F(FakeLinkTest, SerialTooLongForTheCommandLinesIsRefused) {
  auto lib = MakeLibrary();
  EXPECT_EQ(lib->SelectDevice(std::string(89, 'A').c_str()), 1);
  EXPECT_EQ(lib->SelectDevice(std::string(90, 'B').c_str()), 0);
  EXPECT_EQ(lib->link().selectedSerial(), std::string(89, 'A'));
}

TEST_F(FakeLinkTest, SecondLoginRemovesTheForwardingAndLogsInAgain) {
  // Accepts each connect without queueing, so both logins get through at the first attempt and the
  // removal is their only command.
  env_.SetAcceptConnects(true);
  env_.QueueAnswer(Framed(kAccepted));
  env_.QueueAnswer(Framed(kAccepted));
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  EXPECT_EQ(retCode, 1);
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("forward --remove tcp:8888", "forward --remove tcp:8888"));
  auto requests = env_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], requests[1]);  // same second, same sequence number
  EXPECT_EQ(env_.LiveSockets(), 1);     // the first socket closed before the second was made
}

TEST_F(FakeLinkTest, ReleaseBeforeAnyLoginDoesNothing) {
  auto lib = MakeLibrary();
  EXPECT_EQ(lib->ReleaseDevice(), 0);
  EXPECT_THAT(env_.LaunchLines(), IsEmpty());
}

TEST_F(FakeLinkTest, ReleaseClosesTheSocketBeforeItRemovesTheForwarding) {
  env_.SetAcceptConnects(true);
  env_.QueueAnswer(Framed(kAccepted));
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  // Starts at a value no socket count can have, so the check below also fails if the handler never
  // runs.
  int socketsAtRemoval = -1;
  // Installed after the login, so it sees only the commands of the release and records how many
  // sockets are open at that moment.
  env_.SetLaunchHandler([&](const FakeLaunch&) {
    socketsAtRemoval = env_.LiveSockets();
    return FakeLaunchReply{};
  });
  env_.ForgetLaunches();
  EXPECT_EQ(lib->ReleaseDevice(), 0);
  EXPECT_EQ(socketsAtRemoval, 0);
  EXPECT_FALSE(lib->link().hasSocket());
  // A second release has no socket to close but still runs the removal, hence the two lines
  // expected below.
  EXPECT_EQ(lib->ReleaseDevice(), 0);
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("forward --remove tcp:8888", "forward --remove tcp:8888"));
  EXPECT_LT(lib->SendMsg("x", 1), 0);  // nothing left to send on
}

// A null in either argument is refused before the removal, the first step of a login. Where there
// is a place for the return code, it is set to 2.
TEST_F(FakeLinkTest, NullArgumentsStartNothing) {
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice(nullptr, &retCode), 0);
  EXPECT_EQ(retCode, 2);
  EXPECT_EQ(lib->InitDevice("123456", nullptr), 0);
  EXPECT_THAT(env_.LaunchLines(), IsEmpty());
  EXPECT_FALSE(lib->link().hasSocket());
}

// The removal has already run when the socket is made, so it is the one command seen. The failure
// shows in the return values alone, with no printed message.
TEST_F(FakeLinkTest, SocketThatCannotBeMadeFailsTheLoginQuietly) {
  env_.SetSocketCreationFails(true);
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);
  EXPECT_EQ(retCode, 2);
  EXPECT_EQ(env_.Output(), "");
  EXPECT_THAT(env_.LaunchLines(), ElementsAre("forward --remove tcp:8888"));
}

// The message appears on construction of the library; no login is needed to bring it out.
TEST_F(FakeLinkTest, SocketLayerThatDoesNotStartIsReported) {
  env_.SetSocketLayerStarts(false);
  auto lib = MakeLibrary();
  EXPECT_EQ(env_.Output(), "init socket error\r\n");
}

// Only the local side of the forwarding changes, from 8888 to 5123; the device's side stays
// tcp:9000.
TEST_F(FakeLinkTest, LinkOnAnotherPortUsesItInEveryLineAndConnect) {
  DeviceLink link(env_, FeaturesOf(Variant::kStandard), 5123);
  link.LocateDirectories();
  env_.QueueConnect(false);
  env_.QueueConnect(true);
  EXPECT_TRUE(link.ConnectDevice().ok());
  EXPECT_THAT(env_.LaunchLines(),
              ElementsAre("forward --remove tcp:5123", "shell adbenable", "forward tcp:5123 tcp:9000"));
  EXPECT_THAT(env_.ConnectPorts(), ElementsAre(5123, 5123));
}

TEST_F(FakeLinkTest, CmdStartsTheToolWithoutWaiting) {
  auto lib = MakeLibrary();
  // An empty optional tells a null command apart from one that was tried and failed, which comes
  // back as a Status.
  EXPECT_EQ(lib->Cmd(nullptr), std::nullopt);
  lib->link().LocateDirectories();
  EXPECT_EQ(lib->Cmd(R"(push "a b.jpg" /sdcard/x.jpg)"), Status::Ok());
  auto launches = env_.Launches();
  // One launch in all, so the null command above started nothing.
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].form, Form::kNotAwaited);
  // The caller's text goes to the tool as it is, with its own quotes, and is not split and joined
  // again.
  EXPECT_EQ(launches[0].program.argumentLine, R"(push "a b.jpg" /sdcard/x.jpg)");
  EXPECT_EQ(launches[0].program.directory, ToolDirectory());
  // Though the tool is not awaited, a failure to start it is known at once and comes back with the
  // system's own words.
  env_.QueueLaunch(CouldNotStart("/fake/adb/adb: Permission denied"));
  std::optional<Status> failed = lib->Cmd("devices");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->cause(), Cause::kAdbMissing);
  EXPECT_EQ(failed->message(), "adb could not be started: /fake/adb/adb: Permission denied");
}

// On Windows the tool is adb.exe in a folder named with backslashes; the
// core takes both from the Env, not from the platform it was built for.
TEST_F(FakeLinkTest, ConnectNamesTheToolByTheEnvsConventions) {
  struct Case {
    bool windows;
    const char* directory;
    const char* program;
  };
  for (const Case& c : {Case{false, "/fake/adb", "adb"}, Case{true, "\\fake\\adb", "adb.exe"}}) {
    SCOPED_TRACE(c.program);
    FakeEnv env;
    env.SetWindowsConventions(c.windows);
    env.SetLaunchHandler([](const FakeLaunch&) { return CouldNotStart(); });
    Library lib(env, Variant::kStandard, "123456");
    uint16_t retCode = 0;
    EXPECT_EQ(lib.InitDevice("123456", &retCode), 0);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(env.Launches().empty());
    for (const FakeLaunch& launch : env.Launches()) {
      EXPECT_EQ(launch.program.directory, c.directory);
      EXPECT_EQ(launch.program.program, c.program);
    }
  }
}

// What the link's connect and its device commands say when adb does not do
// its part: the cause, in the words of the OS or of adb, and whether the
// command is run again while the device may still be getting ready.
TEST_F(FakeLinkTest, DeviceCommandsAreJudgedByHowAdbEnded) {
  struct Case {
    const char* name;
    FakeLaunchReply reply;  // every run of the command
    Cause cause;
    const char* message;
    size_t runs;  // the command's runs within the 5 s
  };
  // Only a run that ended by itself with a nonzero status is repeated, 25 times at 200 ms steps
  // from 0 to 4800. A tool that could not start, was killed or ran past its limit is not run
  // again. The third case would have exited with 0 after 11 s, yet it counts as timed out because
  // the limit is 10 s. The "error: " in front of adb's own words is dropped from the message.
  const Case cases[] = {
      {"could not start", CouldNotStart("/fake/adb/adb: No such file or directory"), Cause::kAdbMissing,
       "adb shell adbenable could not be started: /fake/adb/adb: No such file or directory", 1},
      {"killed by a signal", LaunchReply(LaunchOutcome::Signalled("SIGSEGV")), Cause::kAdbCrashed,
       "adb shell adbenable was killed by SIGSEGV", 1},
      {"still running at its limit", LaunchReply(LaunchOutcome::Exited(0), std::chrono::seconds(11)), Cause::kTimedOut,
       "adb shell adbenable did not end within 10 s", 1},
      {"refused in adb's words", LaunchReply(LaunchOutcome::Exited(1, "", "error: device unauthorized.\n")),
       Cause::kUnauthorized, "adb shell adbenable ended with status 1: device unauthorized.", 25},
      {"failed without words", LaunchReply(LaunchOutcome::Exited(1)), Cause::kAdbFailed,
       "adb shell adbenable ended with status 1", 25},
      {"succeeded", LaunchReply(LaunchOutcome::Exited(0, "enabled\n")), Cause::kOk, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.SetLaunchHandler([&c](const FakeLaunch&) { return c.reply; });
    DeviceLink link(env, FeaturesOf(Variant::kStandard));
    link.LocateDirectories();
    Status status = link.RunDeviceCommand("shell adbenable");
    EXPECT_EQ(status.cause(), c.cause) << status.ToString();
    EXPECT_EQ(status.message(), c.message);
    EXPECT_EQ(env.Launches().size(), c.runs);
  }
}

// The standard variant also fails to start "shell adbenable", but the status it returns is that of
// the forwarding, so both variants are held to the same messages.
TEST_F(FakeLinkTest, ConnectSaysWhyItFailed) {
  struct Case {
    const char* name;
    bool adbStarts;
    Cause cause;
    const char* message;
  };
  // With adb working, the cause is that of the last connect, which is refused because none was
  // queued as accepted.
  const Case cases[] = {
      {"adb missing", false, Cause::kAdbMissing,
       "adb forward tcp:8888 tcp:9000 could not be started: /fake/adb/adb: No such file or directory"},
      {"port still shut", true, Cause::kConnectionRefused, "connecting to 127.0.0.1:8888: Connection refused"},
  };
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(VariantName(variant)) + ": " + c.name);
      FakeEnv env;
      // With no handler set, the fake tool runs succeed, and the connect goes on to the shut port.
      if (!c.adbStarts) env.SetLaunchHandler([](const FakeLaunch&) { return CouldNotStart(); });
      DeviceLink link(env, FeaturesOf(variant));
      link.LocateDirectories();
      Status connected = link.ConnectDevice();
      EXPECT_EQ(connected.cause(), c.cause);
      EXPECT_EQ(connected.message(), c.message);
    }
  }
}

TEST_F(FakeLinkTest, EarlyLoginSendsTheConfiguredPassword) {
  struct Case {
    const char* environment;  // nullptr: not set
    const char* sent;         // nullptr: refused before anything starts
  };
  // Six digits in the variable replace the password used when it is unset. Five digits or letters
  // make the login fail; there is no fallback to 123456.
  const Case cases[] = {{nullptr, "123456"}, {"654321", "654321"}, {"12345", nullptr}, {"abcdef", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment ? c.environment : "(unset)");
    FakeEnv env;
    if (c.environment) env.SetVariable("VELKOR_EARLY_PASSWORD", c.environment);
    env.SetAcceptConnects(true);
    env.QueueAnswer(Framed(kAccepted));
    Library lib(env, Variant::kEarly, "123456");
    uint16_t retCode = 0;
    // The text passed here is not a valid password, and the login succeeds all the same: this
    // variant sends the configured one and ignores the caller's.
    EXPECT_EQ(lib.InitDevice("the caller's text", &retCode), c.sent ? 1 : 0);
    if (c.sent) {
      auto requests = env.Requests();
      ASSERT_FALSE(requests.empty());
      EXPECT_NE(requests[0].find(std::string("\"IDCode\":\"") + c.sent + "\""), std::string::npos) << requests[0];
    } else {
      // Not even the removal has run, so the password is checked before the connect sequence
      // begins.
      EXPECT_THAT(env.LaunchLines(), IsEmpty());
      EXPECT_THAT(env.Requests(), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace velkor::testing
