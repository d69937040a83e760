// SPDX-License-Identifier: Apache-2.0
// The fault matrix: the faults a docking station meets, each against the
// real library through its C interface (recorder-sim, a hostile peer of our
// own on port 8888, or a misbehaving stand-in adb), each with the result
// the call must give and the time within which it must give it. Nothing may
// crash, hang past its bound, or report success for a failure.
//
// The library's state is process-wide: every scenario starts logged out
// with no device chosen. One process runs them all (an unload pauses 5 s).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "hostile_peer.h"
#include "sim_process.h"
#include "test_env.h"
#include "velkor.h"

namespace velkor::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Runs a table of scenarios as one parameterised test. Each scenario sets up its fault on a fresh
// Stage, makes one timed call through Measure and packs what came back into an Outcome. The test
// then compares that Outcome and the time with the expected values and adds a row to a shared
// report, printed after the last scenario. Logins and other preparation happen outside Measure, so
// the bound covers only the call under test.
constexpr char kPassword[] = "123456";

// What the measured call gave: its return value, its retCode (or another
// count the scenario names) and a detail that shows the rest.
struct Outcome {
  int result = 0;
  int code = 0;
  std::string detail;
  // The detail takes part in the comparison, so a scenario can check further facts, such as a
  // count of requests sent, by writing them into the text.
  bool operator==(const Outcome& other) const {
    return result == other.result && code == other.code && detail == other.detail;
  }
};

// Used for the report table, and by GoogleTest when an expectation on an Outcome fails.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "result " << o.result << ", code " << o.code << (o.detail.empty() ? "" : ", " + o.detail);
}

// Reading /proc/self/fd opens a descriptor that is itself listed; it is in the count before and
// after, so it drops out of a difference.
size_t EntriesIn(const char* folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// A "kB" figure of /proc/self/status.
long StatusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the blanks after the field name and stops at the unit: "VmRSS:   5120 kB" gives
    // 5120. The field must be passed with its colon.
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  }
  return 0;
}

// Everything a scenario may set up; ends it all when the scenario ends.
class Stage {
 public:
  Stage() : simLog_(dir_.File("sim.log")) {
    Release_Device();
    ZFY_Connect(0, "");
  }
  // The logout comes first, while the simulator or peer is still there to receive it. The
  // environment settings and the directory are members, so they outlast this body and still hold
  // during the logout.
  ~Stage() {
    Release_Device();
    peer_.reset();
    sim_.reset();
  }

  void StartSim(std::vector<std::string> extra = {}) {
    std::vector<std::string> options{"--port", "8888", "--log", simLog_};
    // The default password is added only when the scenario brings none, which lets WrongPassword
    // start a simulator that expects another one.
    if (std::find(extra.begin(), extra.end(), "--password") == extra.end()) {
      options.insert(options.end(), {"--password", kPassword});
    }
    options.insert(options.end(), extra.begin(), extra.end());
    sim_ = std::make_unique<SimProcess>(options);
  }
  void StopSim() { sim_.reset(); }
  void StartPeer(HostilePeer::Script script) { peer_ = std::make_unique<HostilePeer>(std::move(script)); }
  void Env(const char* name, const std::string& value) { env_.push_back(std::make_unique<ScopedEnv>(name, value)); }
  void BridgeMissing() { missing_ = std::make_unique<BridgeToolMissing>(); }
  std::string File(const std::string& name, const std::string& content) {
    WriteFile(dir_.File(name), content);
    return dir_.File(name);
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  bool Login() {
    // Both the return value and the retCode must be 1; a scenario that depends on a login stops at
    // once if either is not.
    uint16_t code = 0;
    return Init_Device(kPassword, &code) == 1 && code == 1;
  }
  // How many requests of method the simulator received.
  int Received(const std::string& method) const {
    int count = 0;
    for (const auto& request : RequestsIn(ReadFile(simLog_))) {
      // Matches the log's exact spelling, without blanks around the colon. The closing quote keeps
      // a method from being counted for a longer name that begins with it.
      if (request.find("\"method\":\"" + method + "\"") != std::string::npos) ++count;
    }
    return count;
  }
  std::string SimLog() const { return ReadFile(simLog_); }

  // Runs the call under test and keeps its time.
  template <typename Call>
  Outcome Measure(Call call) {
    // The steady clock is used because a change of the system time must not alter the result. A
    // second Measure in the same scenario would replace the first one's time.
    auto start = std::chrono::steady_clock::now();
    Outcome outcome = call();
    elapsed_ = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    return outcome;
  }
  milliseconds elapsed() const { return elapsed_; }

 private:
  // Declared first and so destroyed last: the simulator's log and the files named in the
  // environment lie in it, and simLog_ is built from it in the constructor.
  TempDir dir_;
  std::string simLog_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  std::unique_ptr<BridgeToolMissing> missing_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<HostilePeer> peer_;
  milliseconds elapsed_{0};
};

// ---- the calls ----------------------------------------------------------

Outcome CallInit(const char* password = kPassword) {
  uint16_t code = 0;
  // Braces evaluate their elements from left to right, so code is read after Init_Device has
  // filled it. Ordinary function arguments would not give that order. CallWrite and the inline
  // Outcomes below rely on the same rule.
  return {Init_Device(password, &code), code, ""};
}

Outcome CallIdCode() {
  char idCode[64] = {};
  uint16_t code = 0;
  unsigned char result = GetIDCode(idCode, &code);
  // The text is reported only for a successful call, so failures are compared by result and code
  // alone.
  return {result, code, result ? idCode : ""};
}

Outcome CallGetInfo() {
  ZFYInfo info{};
  uint16_t code = 0;
  unsigned char result = GetZFYInfo(&info, kPassword, &code);
  return {result, code, result ? info.serial : ""};
}

ZFYInfo Record(const std::string& userNo, const std::string& userName) {
  ZFYInfo info{};
  std::strcpy(info.serial, "7654321");
  // Copying at most one byte less than the field into a zeroed struct keeps the last byte zero, so
  // a text that is too long is cut but still terminated.
  std::strncpy(info.user_no, userNo.c_str(), sizeof info.user_no - 1);
  std::strncpy(info.user_name, userName.c_str(), sizeof info.user_name - 1);
  std::strcpy(info.unit_no, "310000000002");
  std::strcpy(info.unit_name, "unit");
  return info;
}

Outcome CallWrite(const ZFYInfo& info) {
  uint16_t code = 0;
  return {WriteZFYInfo(&info, kPassword, &code), code, ""};
}

Outcome CallDevices() {
  // Starting at -1 tells a call that never set the count from one that found no devices.
  int32_t count = -1;
  char* list = Get_Devices(&count);
  std::string first = count > 0 ? std::string(list) : "";
  return {0, count, first.empty() ? "" : "first " + first};
}

// Puts the length before the text as two bytes, high byte first. The 15 characters of
// {"errCode":200} get the prefix 0x00 0x0F. It serves the frames that scenarios send without a
// request to answer.
std::string Framed(const std::string& text) {
  std::string framed;
  framed.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
  framed.push_back(static_cast<char>(text.size() & 0xFF));
  return framed + text;
}

// Answers the login, then hands over to rest.
HostilePeer::Script AfterLogin(std::function<void(PeerConnection&)> rest) {
  // rest is captured by value because the script runs later, on the peer's thread, when AfterLogin
  // has long returned.
  return [rest](PeerConnection& peer) {
    std::string login = peer.ReadRequest();
    if (login.empty()) return;
    peer.Reply(AcceptedReply(login));
    rest(peer);
  };
}

// Imitates the output of "adb devices": a heading, one line for each device with a tab before its
// state, and an empty line at the end.
std::string ListingOf(const std::vector<std::string>& lines) {
  std::string text = "List of devices attached\n";
  for (const auto& line : lines) text += line + "\n";
  return text + "\n";
}

// Starts recorder-sim with the options, logs in and measures call.
template <typename Call>
Outcome OnSimAfterLogin(Stage& s, std::vector<std::string> options, Call call) {
  s.StartSim(std::move(options));
  // No scenario expects -1, so a failed preparation shows up as a mismatch. The time stays 0 in
  // that case and cannot fail the bound as well.
  if (!s.Login()) return Outcome{-1, -1, "login failed"};
  return s.Measure(call);
}

// ---- the scenarios ------------------------------------------------------

struct Scenario {
  const char* name;
  Outcome expected;
  milliseconds bound;
  // Runs on a Stage made for this scenario alone and returns what is compared with expected; bound
  // applies to the time that Stage::Measure kept.
  std::function<Outcome(Stage&)> run;
};

// GoogleTest finds this overload by the argument's type and prints the scenario's name instead of
// the bytes of the struct.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

const std::vector<Scenario>& Scenarios() {
  // Built on the first call, so the table is ready whenever the test registration asks for it,
  // whatever the order of static initialisation.
  static const std::vector<Scenario> scenarios = {
      {"RecorderSilent", {0, 2, ""}, milliseconds(6000),
       [](Stage& s) {
         return OnSimAfterLogin(s, {"--silent", "--only-method", "GetIDCode"}, CallIdCode);
       }},
      {"RecorderSlowWithinTheWait", {1, 1, "ZFY-SIM-0001"}, milliseconds(4500),
       [](Stage& s) {
         return OnSimAfterLogin(s, {"--reply-delay", "3000", "--only-method", "GetIDCode"}, CallIdCode);
       }},
      {"ReplyInPieces", {1, 1, "1234567"}, milliseconds(2500),
       [](Stage& s) {
         return OnSimAfterLogin(s, {"--reply-pieces", "5", "--piece-gap", "300", "--only-method", "GetZFYInfo"},
                                CallGetInfo);
       }},
      {"OversizeReplyFailsItsCall", {0, 2, ""}, milliseconds(1500),
       [](Stage& s) {
         return OnSimAfterLogin(s, {"--pad-to", "1500", "--only-method", "GetZFYInfo"}, CallGetInfo);
       }},
      {"ReplyNotJson", {0, 2, "battery 0"}, milliseconds(1500),
       [](Stage& s) {
         return OnSimAfterLogin(s, {"--reply-raw", "not json", "--only-method", "ReadDeviceBatteryDumpEnergy"}, [] {
           // The expected detail is "battery 0": the failed call must overwrite this -1, not leave
           // the caller's variable as it was.
           int32_t battery = -1;
           uint16_t code = 0;
           unsigned char result = ReadDeviceBatteryDumpEnergy(&battery, kPassword, &code);
           return Outcome{result, code, "battery " + std::to_string(battery)};
         });
       }},
      {"ErrCodeOfTheWrongType", {0, 8, ""}, milliseconds(1500),
       [](Stage& s) {
         // The reply is valid JSON, but errCode is a string. The expected code is 8, while a reply
         // that is not JSON at all gives 2.
         return OnSimAfterLogin(s, {"--reply-raw", "{\"errCode\":\"200\"}", "--only-method", "SetMSDC"}, [] {
           uint16_t code = 0;
           return Outcome{SetMSDC(kPassword, &code), code, ""};
         });
       }},
      {"ValuesOfTheWrongType", {1, 1, "0x0"}, milliseconds(1500),
       [](Stage& s) {
         s.StartSim({"--reply-raw", "{\"data\":{\"width\":\"1920\",\"height\":[1080]},\"errCode\":200}",
                     "--only-method", "ReadDeviceResolution"});
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         return s.Measure([] {
           // The reply's errCode is good, so the call succeeds although neither value is a number.
           // Starting from -1 shows that both were set to 0.
           int32_t width = -1, height = -1;
           uint16_t code = 0;
           unsigned char result = ReadDeviceResolution(&width, &height, kPassword, &code);
           return Outcome{result, code, std::to_string(width) + "x" + std::to_string(height)};
         });
       }},
      {"ConnectionClosedBeforeTheReply", {0, 6, ""}, milliseconds(1500),
       [](Stage& s) {
         return OnSimAfterLogin(s, {"--close-instead", "--only-method", "SyncDevTime"}, [] {
           uint16_t code = 0;
           return Outcome{SyncDevTime(kPassword, &code), code, ""};
         });
       }},
      {"ConnectionResetAfterTheReply", {0, 2, "first call 1"}, milliseconds(1500),
       [](Stage& s) {
         s.StartPeer(AfterLogin([](PeerConnection& peer) {
           std::string request = peer.ReadRequest();
           peer.Reply(AcceptedReply(request, "{\"IDCode\":\"ZFY-1\"}"));
           // Gives the first reply time to be read before the connection ends.
           peer.Sleep(milliseconds(100));
           peer.Reset();
         }));
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         Outcome first = CallIdCode();
         // Longer than the peer's pause of 100 ms, so the connection has already ended when the
         // second call begins.
         std::this_thread::sleep_for(milliseconds(300));
         Outcome second = s.Measure(CallIdCode);
         // Shows that the first call succeeded, which proves that the failure of the second comes
         // from the lost connection.
         second.detail = "first call " + std::to_string(first.result);
         return second;
       }},
      {"RecorderVanishesBetweenLoginAndWrite", {0, 2, ""}, milliseconds(1500),
       [](Stage& s) {
         s.StartSim();
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         // The library still holds its login at this point, so the write is what discovers that
         // the recorder has gone.
         s.StopSim();
         return s.Measure([] { return CallWrite(Record("000002", "name")); });
       }},
      {"WrongPassword", {0, 2, ""}, milliseconds(2000),
       [](Stage& s) {
         s.StartSim({"--password", "654321"});
         // Here the login is itself the call under test: it sends 123456 to a simulator that
         // expects 654321.
         return s.Measure([] { return CallInit(kPassword); });
       }},
      {"TextNotUtf8IsRefusedAndNotSent", {0, 2, "sent 0"}, milliseconds(1000),
       [](Stage& s) {
         s.StartSim();
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         // The literal is split because a hex escape takes every hex digit that follows, and
         // "\x802" would be a single escape. The byte 0x80 can only continue a UTF-8 character, so
         // a text that starts with it is invalid.
         Outcome outcome = s.Measure([] { return CallWrite(Record("\x80" "2", "name")); });
         // Counted on the simulator's side: a refusal must come before anything is sent, not from
         // the recorder's answer.
         outcome.detail = "sent " + std::to_string(s.Received("WriteZFYInfo"));
         return outcome;
       }},
      {"Utf8TextGoesOutAsBefore", {1, 1, "sent 1, name escaped as before"}, milliseconds(1000),
       [](Stage& s) {
         s.StartSim();
         s.Env("LC_ALL", "C.UTF-8");
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         Outcome outcome = s.Measure([] { return CallWrite(Record("000003", "\xE5\xBC\xA0\xE4\xB8\x89")); });
         bool escaped = s.SimLog().find("\"user_name\":\"\\u5f20\\u4e09\"") != std::string::npos;
         outcome.detail = "sent " + std::to_string(s.Received("WriteZFYInfo")) +
                          (escaped ? ", name escaped as before" : ", name changed");
         return outcome;
       }},
      {"PassThroughDeliversALongReplysRemainder", {1024, 476, ""}, milliseconds(6000),
       [](Stage& s) {
         return OnSimAfterLogin(s, {"--pad-to", "1500", "--only-method", "GetIDCode"}, [] {
           std::string request = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":9}\n";
           VELKOR_API_SendMsg(request.c_str(), static_cast<int32_t>(request.size()));
           // Larger than the 1024 bytes one receive is expected to return. The padded reply of
           // 1500 bytes arrives as 1024 and then 476, and the Outcome carries these two counts in
           // place of a result and a code.
           std::vector<char> buffer(1100, 0);
           int first = VELKOR_API_RecvMsg(buffer.data());
           std::fill(buffer.begin(), buffer.end(), 0);
           int second = VELKOR_API_RecvMsg(buffer.data());
           return Outcome{first, second, ""};
         });
       }},
      {"PortHeldByAnotherProgram", {0, 2, ""}, milliseconds(1500),
       [](Stage& s) {
         s.StartPeer([](PeerConnection& peer) {
           peer.ReadRequest();
           // Read as a frame, the first two bytes "HT" (0x48 0x54) announce a length of 18516 that
           // never arrives. The socket stays open after the script returns, so the login does not
           // see a closed connection.
           peer.SendRaw("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
         });
         return s.Measure([] { return CallInit(); });
       }},
      {"BridgeToolMissing", {0, 2, ""}, milliseconds(2000),
       [](Stage& s) {
         s.BridgeMissing();
         return s.Measure([] { return CallInit(); });
       }},
      {"BridgeToolExitsNonZero", {0, 2, ""}, milliseconds(12000),
       [](Stage& s) {
         s.Env("HOSTILE_ADB_EXIT", "1");
         return s.Measure([] { return CallInit(); });
       }},
      {"BridgeToolHangsAndIsKilledAtItsLimit", {0, 2, "none left running"}, milliseconds(33000),
       [](Stage& s) {
         std::string pids = s.Path("adb.pids");
         s.Env("HOSTILE_ADB_PIDS", pids);
         // Longer than the bound of 33 s, so a tool that is gone by the time of the check cannot
         // have ended by itself.
         s.Env("HOSTILE_ADB_SLEEP_MS", "60000");
         Outcome outcome = s.Measure([] { return CallInit(); });
         std::ifstream file(pids);
         int pid = 0, running = 0;
         while (file >> pid) running += std::filesystem::exists("/proc/" + std::to_string(pid)) ? 1 : 0;
         outcome.detail = running == 0 ? "none left running" : std::to_string(running) + " left running";
         return outcome;
       }},
      {"TwoDevicesNoneChosen", {0, 2, "listed 2"}, milliseconds(12000),
       [](Stage& s) {
         s.Env("HOSTILE_ADB_DEVICES_FILE",
               s.File("devices", ListingOf({"emulator-5554\tdevice", "emulator-5556\tdevice"})));
         // Taken before HOSTILE_ADB_EXIT is set, so that the listing itself ends with status 0.
         Outcome listing = CallDevices();
         // adb refuses every device command without -s.
         s.Env("HOSTILE_ADB_EXIT", "1");
         Outcome outcome = s.Measure([] { return CallInit(); });
         outcome.detail = "listed " + std::to_string(listing.code);
         return outcome;
       }},
      {"UnauthorizedDevice", {0, 2, "listed 1"}, milliseconds(12000),
       [](Stage& s) {
         s.Env("HOSTILE_ADB_DEVICES_FILE", s.File("devices", ListingOf({"R58M12345\tunauthorized"})));
         Outcome listing = CallDevices();
         s.Env("HOSTILE_ADB_EXIT", "1");
         // The device is chosen explicitly, so the login cannot fail merely for want of a choice.
         // The listing is expected to count the device although it is unauthorized.
         ZFY_Connect(0, "R58M12345");
         Outcome outcome = s.Measure([] { return CallInit(); });
         outcome.detail = "listed " + std::to_string(listing.code);
         return outcome;
       }},
      {"ListingOfTenThousandLines", {0, 32, "first serial0"}, milliseconds(5000),
       [](Stage& s) {
         std::vector<std::string> lines;
         // Far more devices than the listing reports: the expected count is 32, starting with the
         // first line, serial0.
         for (int i = 0; i < 10000; ++i) lines.push_back("serial" + std::to_string(i) + "\tdevice");
         s.Env("HOSTILE_ADB_DEVICES_FILE", s.File("devices", ListingOf(lines)));
         return s.Measure(CallDevices);
       }},
      // The listing reads at most 64 KiB: what follows such a line is lost.
      {"ListingWithAOneMegabyteLine", {0, 1, "first real0"}, milliseconds(5000),
       [](Stage& s) {
         // The middle line has 1,048,576 characters before its state. real0 lies ahead of it and
         // is found; real1 lies beyond the part that is read, so the count is 1.
         s.Env("HOSTILE_ADB_DEVICES_FILE",
               s.File("devices", ListingOf({"real0\tdevice", std::string(1 << 20, 'x') + "\tdevice", "real1\tdevice"})));
         return s.Measure(CallDevices);
       }},
      {"LoadAndUnloadRepeatedly", {22, 0, "descriptors +0, threads +0"}, milliseconds(15000),
       [](Stage& s) {
         // Taken before the first load, so that whatever a cycle leaves behind shows up in the
         // difference.
         size_t fds = EntriesIn("/proc/self/fd"), threads = EntriesIn("/proc/self/task");
         Outcome outcome = s.Measure([] {
           int cycles = 0;
           // The early build 20 times (no keep-alive thread), the time-zone
           // build twice (each unload pauses 5 s).
           for (const char* path : {VELKOR_EARLY_LIBRARY, VELKOR_TIMEZONE_LIBRARY}) {
             // Together 22 cycles, the expected result. The two pauses take 10 s of the 15 s
             // allowed.
             int times = std::strcmp(path, VELKOR_EARLY_LIBRARY) == 0 ? 20 : 2;
             for (int i = 0; i < times; ++i) {
               void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
               if (handle == nullptr) return Outcome{cycles, -1, ::dlerror()};
               // A cycle counts only if the library also exports Init_Device, so a load without a
               // usable interface lowers the result.
               if (::dlsym(handle, "Init_Device") != nullptr) ++cycles;
               ::dlclose(handle);
             }
           }
           return Outcome{cycles, 0, ""};
         });
         outcome.detail = "descriptors +" + std::to_string(EntriesIn("/proc/self/fd") - fds) + ", threads +" +
                          std::to_string(EntriesIn("/proc/self/task") - threads);
         return outcome;
       }},

      {"LateReplyIsNotTakenForTheNextCall", {0, 8, ""}, milliseconds(6000),
       [](Stage& s) {
         s.StartPeer(AfterLogin([](PeerConnection& peer) {
           std::string late = peer.ReadRequest();
           // The scenario needs CallGetInfo to give up before this pause ends. The reply then
           // arrives while SetMSDC is waiting, with errCode 200 but the method and seq of the
           // earlier request. Taking it would give 1 and 1 instead of 0 and 8.
           peer.Sleep(milliseconds(6000));
           peer.Reply(AcceptedReply(late));
           peer.ReadRequest();  // SetMSDC: never answered
           peer.StopReading();
         }));
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         // Its result is ignored; it only leaves a request whose answer is still to come.
         CallGetInfo();
         return s.Measure([] {
           uint16_t code = 0;
           return Outcome{SetMSDC(kPassword, &code), code, ""};
         });
       }},
      {"StrayFrameIsNotTakenForAReply", {0, 2, ""}, milliseconds(6000),
       [](Stage& s) {
         s.StartPeer(AfterLogin([](PeerConnection& peer) {
           peer.Sleep(milliseconds(100));
           // Reports success but names no method or seq, and no request has asked for it.
           peer.SendRaw(Framed("{\"errCode\":200}"));
           peer.StopReading();
         }));
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         // The peer sends after about 100 ms, so the frame is already waiting when the call
         // begins.
         std::this_thread::sleep_for(milliseconds(400));
         return s.Measure(CallIdCode);
       }},
      {"PassThroughDoesNotReturnAStaleReply", {0, 0, ""}, milliseconds(6000),
       [](Stage& s) {
         s.StartPeer(AfterLogin([](PeerConnection& peer) {
           peer.Sleep(milliseconds(100));
           peer.SendRaw(Framed("{\"errCode\":200}"));
           peer.StopReading();
         }));
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         std::this_thread::sleep_for(milliseconds(400));
         return s.Measure([] {
           std::string request = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":9}\n";
           VELKOR_API_SendMsg(request.c_str(), static_cast<int32_t>(request.size()));
           std::vector<char> buffer(1100, 0);
           // The stale frame would give a count above 0. The peer never answers the new request,
           // so 0 is the only right result.
           return Outcome{VELKOR_API_RecvMsg(buffer.data()), 0, ""};
         });
       }},
      {"CallAfterAnOversizeReplyStartsClean", {1, 1, "ZFY-SIM-0001"}, milliseconds(1500),
       [](Stage& s) {
         s.StartSim({"--pad-to", "1500", "--only-method", "GetZFYInfo"});
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         // Expected to fail, as in OversizeReplyFailsItsCall; what matters is that nothing of its
         // reply is left for the next call.
         CallGetInfo();
         return s.Measure(CallIdCode);
       }},
      {"CallAfterAnUnclosedOversizeReplyStartsClean", {1, 1, "ZFY-1"}, milliseconds(1500),
       [](Stage& s) {
         s.StartPeer(AfterLogin([](PeerConnection& peer) {
           peer.ReadRequest();
           // 1100 brackets that open and never close: no end can be found by matching them, only
           // by the length in front (0x04 0x4C). The proper reply after them must still be
           // recognised.
           peer.Reply(std::string(1100, '['));
           std::string next = peer.ReadRequest();
           peer.Reply(AcceptedReply(next, "{\"IDCode\":\"ZFY-1\"}"));
           peer.StopReading();
         }));
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         CallGetInfo();
         return s.Measure(CallIdCode);
       }},
      {"SendToAPeerThatNeverReadsIsBounded", {1, 0, "keep-alive not held"}, milliseconds(7000),
       [](Stage& s) {
         s.StartPeer(AfterLogin([](PeerConnection& peer) {
           peer.ShrinkReceiveBuffer();
           peer.StopReading();
         }));
         if (!s.Login()) return Outcome{-1, -1, "login failed"};
         // 4 MiB, far more than the peer's small receive buffer takes, so the send cannot finish
         // while nobody reads.
         std::string message(4 << 20, 'x');
         Outcome outcome = s.Measure([&message] {
           int32_t sent = VELKOR_API_SendMsg(message.data(), static_cast<int32_t>(message.size()));
           // Here 1 means that the send reported an error, which is the result wanted.
           return Outcome{sent < 0 ? 1 : 0, 0, ""};
         });
         // The lock is free again: a call after it ends within its own bound.
         auto start = std::chrono::steady_clock::now();
         // Only the time of this call matters. It is taken by hand because a second Measure would
         // overwrite the time of the send.
         CallIdCode();
         outcome.detail = std::chrono::steady_clock::now() - start < seconds(7) ? "keep-alive not held" : "held";
         return outcome;
       }},
      {"ListingOutputIsBounded", {0, 0, "memory bounded"}, milliseconds(10000),
       [](Stage& s) {
         s.Env("HOSTILE_ADB_DEVICES_BYTES", "20000000");
         // The peak is reset first, so it shows what the listing itself took.
         std::ofstream("/proc/self/clear_refs") << "5";
         // The present size is the base and the later peak is compared with it, so memory taken
         // and freed again during the listing still counts.
         long before = StatusKilobytes("VmRSS:");
         Outcome outcome = s.Measure(CallDevices);
         long growth = StatusKilobytes("VmHWM:") - before;
         // The limit is 8192 kB. Holding the whole output of 20,000,000 bytes would take about
         // 19,500 kB and exceed it.
         outcome.detail = growth < 8 * 1024 ? "memory bounded" : "memory grew " + std::to_string(growth) + " kB";
         return outcome;
       }},
  };
  return scenarios;
}

// The table of results, printed when the run ends.
std::vector<std::string>& Report() {
  // Shared by all instances of the test, since GoogleTest makes a new fixture object for each
  // scenario.
  static std::vector<std::string> lines;
  return lines;
}

class FaultMatrixTest : public ::testing::TestWithParam<Scenario> {
 protected:
  static void TearDownTestSuite() {
    std::printf("\n| scenario | result | time (bound) |\n|---|---|---|\n");
    for (const auto& line : Report()) std::printf("%s\n", line.c_str());
    // Emptied so that a repeated run in the same process prints only its own rows.
    Report().clear();
  }
};

TEST_P(FaultMatrixTest, GivesItsResultWithinItsBound) {
  const Scenario& scenario = GetParam();
  Outcome outcome;
  milliseconds elapsed{0};
  {
    // The inner block ends the Stage, with its logout and processes, before the result is judged.
    // The time is copied out first because it belongs to the Stage.
    Stage stage;
    outcome = scenario.run(stage);
    elapsed = stage.elapsed();
  }
  std::ostringstream line;
  line << "| " << scenario.name << " | " << outcome << " | " << elapsed.count() << " ms ("
       << scenario.bound.count() << " ms) |";
  // Added before the checks, so failed scenarios appear in the table too. Both checks are EXPECT,
  // so a wrong result does not hide a missed bound.
  Report().push_back(line.str());
  EXPECT_EQ(outcome, scenario.expected);
  EXPECT_LE(elapsed, scenario.bound);
}

// GoogleTest accepts only letters, digits and underscores here, and each name must be unique. A
// scenario can then be run alone, for example with the filter *RecorderSilent.
std::string NameOf(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest, ::testing::ValuesIn(Scenarios()), NameOf);

}  // namespace
}  // namespace velkor::testing
