#include "core/recorder_session.h"

#include <cstring>

#include "core/adb_server_client.h"
#include "core/device_operations.h"
#include "core/exchange.h"
#include "core/fleet_forward.h"
#include "core/record_fields.h"
#include "core/record_operations.h"
#include "core/reply_framing.h"

namespace velkor {

VariantFeatures FleetFeatures() {
  VariantFeatures features = FeaturesOf(Variant::kStandard);
  features.keepAlive = false;
  features.convertsNameFields = false;
  return features;
}

RecorderSession::RecorderSession(platform::Env& env, BridgeToolPlace tool, std::string serial,
                                 const VariantFeatures& features)
    : env_(env),
      ownPort_(true),
      tool_(std::move(tool)),
      serial_(std::move(serial)),
      features_(features),
      link_(env, features) {}

RecorderSession::RecorderSession(platform::Env& env, const VariantFeatures& features)
    : env_(env), ownPort_(false), features_(features), link_(env, features, kLocalPort) {}

RecorderSession::~RecorderSession() {
  if (ownPort_) Close();
}

namespace {

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool Succeeded(const platform::LaunchOutcome& outcome) {
  return outcome.kind == platform::LaunchOutcome::Kind::kExited && outcome.exitCode == 0;
}

// What a failed run of adb came to, for the error text. adb writes its
// reasons on standard error, which is not kept; its status is.
std::string Why(const platform::LaunchOutcome& outcome, const std::string& output) {
  if (!outcome.started()) return "adb could not be started";
  if (outcome.kind != platform::LaunchOutcome::Kind::kExited) {
    return "adb did not end within " + std::to_string(kBridgeWait.count()) + " s";
  }
  std::string said = FirstLine(output);
  return "adb ended with status " + std::to_string(outcome.exitCode) + (said.empty() ? "" : ": " + said);
}

}  // namespace

RecorderSession::StepResult RecorderSession::RunStep(Step step) {
  if (server_) {
    AdbServerClient client(env_, *server_, kBridgeWait);
    AdbServerAnswer answer = step == Step::kEnable    ? client.Shell(serial_, "adbenable")
                             : step == Step::kForward ? client.Forward(serial_)
                                                      : client.RemoveForward(serial_, *port_);
    if (answer.kind != AdbServerAnswer::Kind::kUnreachable) {
      bool refused = answer.kind == AdbServerAnswer::Kind::kRefused;
      return {answer.okay(), refused, answer.okay() ? answer.text : "", answer.text};
    }
    // Nothing listens there: the program from now on, which starts a server.
    server_.reset();
  }
  std::string line = step == Step::kEnable    ? FleetEnableLine(serial_)
                     : step == Step::kForward ? FleetForwardLine(serial_)
                                              : FleetRemoveLine(serial_, *port_);
  std::string output;
  platform::LaunchOutcome outcome =
      env_.RunProgramCapturingOutput({tool_.directory, tool_.program, line}, kBridgeWait, &output);
  return {Succeeded(outcome), outcome.exitedWithFailure(), output, Why(outcome, output)};
}

RecorderSession::StepResult RecorderSession::RunStepUntilReady(Step step) {
  auto deadline = env_.SteadyNow() + kDeviceReadyWait;
  StepResult result = RunStep(step);
  while (!result.ok && result.notReady && env_.SteadyNow() + kDeviceRetryPause < deadline) {
    env_.SleepFor(kDeviceRetryPause);
    result = RunStep(step);
  }
  return result;
}

SessionResult<bool> RecorderSession::Open() {
  Close();
  StepResult enable = RunStepUntilReady(Step::kEnable);
  if (!enable.ok) return SessionResult<bool>::Failed("preparing the recorder (shell adbenable) failed: " + enable.why);
  if (watcher_ != nullptr && !watcher_->WillForward(serial_)) {
    return SessionResult<bool>::Failed("forwarding a local port refused: the run is ending");
  }
  StepResult forward = RunStepUntilReady(Step::kForward);
  std::optional<std::uint16_t> port = forward.ok ? ParseForwardPort(forward.output) : std::nullopt;
  port_ = port;
  if (watcher_ != nullptr) watcher_->Forwarded(serial_, port);
  if (!forward.ok) return SessionResult<bool>::Failed("forwarding a local port failed: " + forward.why);
  if (!port) return SessionResult<bool>::Failed("adb forward printed no port: \"" + FirstLine(forward.output) + "\"");
  if (!link_.ConnectToPort(*port_)) {
    return SessionResult<bool>::Failed("connecting to 127.0.0.1:" + std::to_string(*port_) + " failed");
  }
  return SessionResult<bool>::Done(true);
}

void RecorderSession::Close() {
  link_.DisconnectDevice();  // no tool folder: closes the socket only
  if (!port_) return;
  // Exactly this session's forward; a recorder that has gone takes its
  // forwards with it, so a failure here leaves nothing behind.
  RunStep(Step::kRemove);
  if (watcher_ != nullptr) watcher_->Removed(*port_);
  port_.reset();
}

template <typename T>
SessionResult<T> RecorderSession::Failed(const char* method) const {
  return SessionResult<T>::Failed(std::string(method) + ": " + link_.lastFailure());
}

SessionResult<bool> RecorderSession::Login(const std::string& password) {
  Json::Value data(Json::objectValue);
  data["IDCode"] = password;
  if (!velkor::Exchange(link_, "Init_Device", data).accepted()) return Failed<bool>("login (Init_Device)");
  password_ = password;
  return SessionResult<bool>::Done(true);
}

SessionResult<std::string> RecorderSession::IdCode() {
  char idCode[kIdCodeLongest + 1] = {};
  uint16_t retCode = 0;
  if (!GetIdCode(link_, idCode, &retCode)) return Failed<std::string>("GetIDCode");
  return SessionResult<std::string>::Done(idCode);
}

SessionResult<RecordTexts> RecorderSession::ReadRecord() {
  ZFYInfo info{};
  uint16_t retCode = 0;
  if (!GetRecord(link_, features_, &info, password_.c_str(), &retCode)) return Failed<RecordTexts>("GetZFYInfo");
  RecordTexts texts;
  texts.serial = FieldText(info.serial, sizeof info.serial);
  texts.user_no = FieldText(info.user_no, sizeof info.user_no);
  texts.user_name = FieldText(info.user_name, sizeof info.user_name);
  texts.unit_no = FieldText(info.unit_no, sizeof info.unit_no);
  texts.unit_name = FieldText(info.unit_name, sizeof info.unit_name);
  return SessionResult<RecordTexts>::Done(std::move(texts));
}

SessionResult<bool> RecorderSession::WriteRecord(const RecordTexts& record) {
  ZFYInfo info{};
  FillField(info.serial, sizeof info.serial, record.serial);
  FillField(info.user_no, sizeof info.user_no, record.user_no);
  FillField(info.user_name, sizeof info.user_name, record.user_name);
  FillField(info.unit_no, sizeof info.unit_no, record.unit_no);
  FillField(info.unit_name, sizeof info.unit_name, record.unit_name);
  uint16_t retCode = 0;
  if (!velkor::WriteRecord(link_, features_, &info, password_.c_str(), &retCode)) return Failed<bool>("WriteZFYInfo");
  return SessionResult<bool>::Done(true);
}

SessionResult<bool> RecorderSession::SyncClock() {
  uint16_t retCode = 0;
  if (!velkor::SyncClock(link_, features_, password_.c_str(), &retCode)) return Failed<bool>("SyncDevTime");
  return SessionResult<bool>::Done(true);
}

SessionResult<bool> RecorderSession::SwitchToUdisk() {
  uint16_t retCode = 0;
  if (!SwitchToMassStorage(link_, password_.c_str(), &retCode)) return Failed<bool>("SetMSDC");
  return SessionResult<bool>::Done(true);
}

SessionResult<std::pair<int, int>> RecorderSession::ReadResolution() {
  int32_t width = 0, height = 0;
  uint16_t retCode = 0;
  if (!velkor::ReadResolution(link_, &width, &height, password_.c_str(), &retCode)) {
    return Failed<std::pair<int, int>>("ReadDeviceResolution");
  }
  return SessionResult<std::pair<int, int>>::Done({width, height});
}

SessionResult<int> RecorderSession::ReadBattery() {
  int32_t battery = 0;
  uint16_t retCode = 0;
  if (!velkor::ReadBattery(link_, &battery, password_.c_str(), &retCode)) {
    return Failed<int>("ReadDeviceBatteryDumpEnergy");
  }
  return SessionResult<int>::Done(battery);
}

SessionResult<std::string> RecorderSession::Exchange(const std::string& message) {
  if (link_.Send(message.data(), static_cast<int>(message.size())) <= 0) {
    return SessionResult<std::string>::Failed("not sent: no connection");
  }
  char reply[kReplyReadLimit] = {};
  int count = link_.ReceiveReply(reply);
  if (count <= 0) return SessionResult<std::string>::Failed("no reply within 5 s, or the connection closed");
  size_t length = count > static_cast<int>(kReplyPrefixLength) ? static_cast<size_t>(count) - kReplyPrefixLength : 0;
  return SessionResult<std::string>::Done(std::string(reply, length));
}

}  // namespace velkor
