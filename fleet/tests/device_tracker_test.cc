// SPDX-License-Identifier: Apache-2.0
// The device tracking against a stand-in adb server: a listener on a real
// loopback socket that speaks the server's side of "host:track-devices",
// one script per connection it accepts.
#include "fleet/device_tracker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/env.h"

namespace velkor::fleet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The server's end of one connection.
class ServerEnd {
 public:
  // Takes over the descriptor, which the destructor closes, so a script ends its connection just
  // by returning.
  explicit ServerEnd(int fd) : fd_(fd) {}
  ~ServerEnd() { ::close(fd_); }

  // The client's request: its hex4 length, then its text.
  std::string Request() {
    // The length counts the text alone: "host:track-devices" is 18 bytes and comes as "0012", so
    // 18 more are read. A client that sends fewer than four length digits gives an empty request.
    std::string length = Read(4);
    unsigned count = 0;
    if (length.size() != 4 || std::sscanf(length.c_str(), "%4x", &count) != 1) return "";
    return Read(count);
  }
  // Without MSG_NOSIGNAL, sending to a client that has already closed would raise SIGPIPE and end
  // the whole test process.
  void Send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // One listing as the server frames it.
  void SendListing(const std::string& listing) {
    // Four digits and the terminating null. "emulator-5554\tdevice\n" is 21 bytes and goes out as
    // "0015" and the text; an empty listing is "0000" with nothing after it. A listing must stay
    // within ffff, or the length no longer fits.
    char length[5];
    std::snprintf(length, sizeof length, "%04x", static_cast<unsigned>(listing.size()));
    Send(std::string(length) + listing);
  }
  // Waits (at most 10 s) until the client closes its end.
  bool SeesClientGo() {
    // Up to 100 rounds of 100 ms each. A byte that still arrives is dropped and uses up a round; a
    // recv of zero or an error is what counts as the client being gone.
    for (int i = 0; i < 100; ++i) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 100) > 0) {
        char byte;
        if (::recv(fd_, &byte, 1, 0) <= 0) return true;
      }
    }
    return false;
  }

 private:
  std::string Read(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
      // The 5 s apply to each piece, not to the whole read. On a timeout, a close or an error the
      // bytes so far are returned, so a caller that needs them all must check the size.
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 5000) <= 0) break;
      char buffer[256];
      // Asks for no more than is still missing, so bytes that follow the request stay in the
      // socket for the next read.
      ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  int fd_;
};

// A stand-in adb server on 127.0.0.1 at the port given (0: one the system
// picks). Each
// connection runs the next script on the server's thread; past the last
// script, connections are closed at once.
class FakeAdbServer {
 public:
  using Script = std::function<void(ServerEnd&)>;

  // The socket is bound and listening before the constructor returns, so port() is usable at once
  // and a client that connects before the thread first polls waits in the backlog.
  explicit FakeAdbServer(std::vector<Script> scripts, std::uint16_t port = 0) : scripts_(std::move(scripts)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a given port be bound even while earlier connections on it linger in TIME_WAIT.
    int reuse = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // getsockname writes the bound address back over the one asked for, which is how port 0 turns
    // into the real port.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "the stand-in server cannot listen";
      // Leaves port_ at 0 and no thread running; the destructor's joinable() check covers this
      // case.
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeAdbServer() {
    // The flag is read only between connections, so the join waits for a running script to return.
    // A script in SeesClientGo returns once its client closes, which is why the tests stop the
    // tracker before the server is destroyed. The listening socket is closed after the join, as
    // the thread polls it until then.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }

  std::uint16_t port() const { return port_; }
  int connections() const { return connections_; }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // For scripts, on the server's thread. The request is read before the lock is taken, so a slow
  // client does not block requests() on the test's thread.
  std::string Ask(ServerEnd& end) {
    std::string request = end.Request();
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    return request;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd entry{fd_, POLLIN, 0};
      // The short timeout is what lets the loop notice stop_ when no client comes.
      if (::poll(&entry, 1, 50) <= 0) continue;
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // Lives for one turn of the loop, so the connection closes when its script returns.
      // Connections are served one at a time; a later one waits in the backlog until then.
      ServerEnd end(client);
      std::size_t index = connections_++;
      if (index < scripts_.size()) scripts_[index](end);
    }
  }

  std::vector<Script> scripts_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// What the tracker told, and waits for it.
class Told {
 public:
  // Flattens a listing to one string the tests can compare, such as "a=device b=device". An empty
  // listing becomes "(none)", so its delivery still shows as an entry.
  void Listing(const std::vector<ListedDevice>& devices) {
    std::string text;
    for (const ListedDevice& device : devices) text += (text.empty() ? "" : " ") + device.serial + "=" + device.state;
    Add(listings_, text.empty() ? "(none)" : text);
  }
  void Trouble(const Status& why) { Add(troubles_, std::string(CauseName(why.cause())) + ": " + why.message()); }

  bool WaitForListings(std::size_t count) { return WaitFor(listings_, count); }
  bool WaitForTroubles(std::size_t count) { return WaitFor(troubles_, count); }
  std::vector<std::string> listings() { return Copy(listings_); }
  std::vector<std::string> troubles() { return Copy(troubles_); }

 private:
  // The callbacks can run on another thread than the test's, so the mutex guards both vectors and
  // one condition variable serves the waits on either.
  void Add(std::vector<std::string>& into, std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    into.push_back(std::move(text));
    changed_.notify_all();
  }
  // Counts from the start, not from the call: entries that came earlier satisfy it, and more than
  // count may be there when it returns.
  bool WaitFor(std::vector<std::string>& what, std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, seconds(10), [&] { return what.size() >= count; });
  }
  std::vector<std::string> Copy(const std::vector<std::string>& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    return what;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> listings_;
  std::vector<std::string> troubles_;
};

// The callbacks point into the fixture. Each tracker is a local of its test body, so it is gone
// before told_ is.
class DeviceTrackerTest : public ::testing::Test {
 protected:
  TrackerOptions OptionsFor(std::uint16_t port) {
    TrackerOptions options;
    options.port = port;
    options.onListing = [this](const std::vector<ListedDevice>& devices) { told_.Listing(devices); };
    options.onTrouble = [this](const Status& why) { told_.Trouble(why); };
    // Short waits between tries, so tests that need several tries end well within the 10 s of
    // WaitFor.
    options.firstRetry = milliseconds(20);
    options.longestRetry = milliseconds(100);
    return options;
  }
  Told told_;
};

// A port that refuses: one the system handed out and that was let go.
std::uint16_t RefusingPort() {
  // The address keeps port 0, so the system picks a free one. The socket never listens, and after
  // the close a connection to that port is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST(ParseTrackedListingTest, ReadsTheShortFormWithoutAHeader) {
  std::vector<ListedDevice> devices = ParseTrackedListing("emulator-5554\tdevice\nR58M\tunauthorized\n");
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].serial, "emulator-5554");
  EXPECT_EQ(devices[0].state, "device");
  EXPECT_EQ(devices[1].state, "unauthorized");
  EXPECT_TRUE(ParseTrackedListing("").empty());
}

TEST_F(DeviceTrackerTest, EachWholeListingIsDeliveredAsTheServerSendsIt) {
  // The script captures the server it is being passed to. That works because it runs only once a
  // client connects, after the constructor is done.
  FakeAdbServer server({[&](ServerEnd& end) {
    if (server.Ask(end) != "host:track-devices") return;
    end.Send("OKAY");
    end.SendListing("");
    end.SendListing("emulator-5554\tdevice\n");
    // A listing in two pieces, its length and text apart.
    end.Send("002b");
    // 22 bytes and 21 bytes make the 43 that 002b announces.
    end.Send("emulator-5554\toffline\nemulator-5556\tdevice\n");
    end.SendListing("emulator-5556\tdevice\n");
    // Holds the stream open until Stop; returning here would close it, and the test expects no
    // trouble at all.
    end.SeesClientGo();
  }});
  DeviceTracker tracker(platform::DefaultEnv(), OptionsFor(server.port()));
  tracker.Start();
  ASSERT_TRUE(told_.WaitForListings(4));
  tracker.Stop();
  EXPECT_THAT(told_.listings(), ElementsAre("(none)", "emulator-5554=device",
                                            "emulator-5554=offline emulator-5556=device", "emulator-5556=device"));
  EXPECT_THAT(told_.troubles(), ::testing::IsEmpty());
  EXPECT_THAT(server.requests(), ElementsAre("host:track-devices"));
}

TEST_F(DeviceTrackerTest, AStreamThatEndsIsReportedAndTrackedAgain) {
  FakeAdbServer server({
      [&](ServerEnd& end) {
        server.Ask(end);
        end.Send("OKAY");
        end.SendListing("a\tdevice\n");
      },  // and the server goes, as a killed one does
      [&](ServerEnd& end) {
        server.Ask(end);
        end.Send("OKAY");
        end.SendListing("a\tdevice\nb\tdevice\n");
        end.SeesClientGo();
      },
  });
  DeviceTracker tracker(platform::DefaultEnv(), OptionsFor(server.port()));
  tracker.Start();
  // One listing from each connection, so the second proves that the tracker connected again.
  ASSERT_TRUE(told_.WaitForListings(2));
  tracker.Stop();
  EXPECT_THAT(told_.listings(), ElementsAre("a=device", "a=device b=device"));
  ASSERT_EQ(told_.troubles().size(), 1u);
  EXPECT_THAT(told_.troubles()[0], HasSubstr("connection closed"));
  EXPECT_THAT(told_.troubles()[0], HasSubstr("the device tracking ended"));
}

TEST_F(DeviceTrackerTest, AnswersOutsideTheProtocolAreReportedWithTheirCause) {
  // In the first case 0013 is 19, the length of "device unauthorized". The second carries no
  // reason, so the message needs a text of its own. The last is accepted with OKAY and breaks only
  // at the length of its first listing.
  const struct {
    const char* name;
    std::string answer;
    const char* told;
  } cases[] = {
      {"fail with adb's reason", "FAIL0013device unauthorized", "unauthorized: adb server: device unauthorized"},
      {"fail without one", "FAIL0000", "adb failed: adb server: refused the device tracking"},
      {"not its protocol", "HTTP/1.1 400", "reply malformed: adb server: not its protocol"},
      {"a length that is not hex", "OKAYzz10", "reply malformed: adb server: not its protocol"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, so that the first trouble belongs to this case's answer.
    Told told;
    FakeAdbServer server({[&](ServerEnd& end) {
      server.Ask(end);
      end.Send(c.answer);
      // Keeps the connection open, so the trouble comes from the answer and not from a closed
      // stream. Connections after this one are closed at once and may add troubles, hence only the
      // first is checked.
      end.SeesClientGo();
    }});
    TrackerOptions options = OptionsFor(server.port());
    options.onTrouble = [&told](const Status& why) { told.Trouble(why); };
    DeviceTracker tracker(platform::DefaultEnv(), options);
    tracker.Start();
    ASSERT_TRUE(told.WaitForTroubles(1));
    tracker.Stop();
    EXPECT_THAT(told.troubles()[0], HasSubstr(c.told));
  }
}

TEST_F(DeviceTrackerTest, NoServerIsReportedAsAdbNotRunningAndTriedAgain) {
  TrackerOptions options = OptionsFor(RefusingPort());
  DeviceTracker tracker(platform::DefaultEnv(), options);
  tracker.Start();
  ASSERT_TRUE(told_.WaitForTroubles(3)) << "it keeps trying";
  tracker.Stop();
  EXPECT_THAT(told_.troubles()[0], HasSubstr("connection refused: adb is not running: no adb server listens on port"));
}

TEST_F(DeviceTrackerTest, NoServerAsksForOneAndReportsWhyItCouldNotStart) {
  std::atomic<int> asked{0};
  TrackerOptions options = OptionsFor(RefusingPort());
  // The failure returned here is what the tracker tells, in place of the refused connection.
  options.startServer = [&asked] {
    ++asked;
    return Status::Failure(Cause::kAdbMissing, "starting adb/adb: No such file or directory");
  };
  DeviceTracker tracker(platform::DefaultEnv(), options);
  tracker.Start();
  ASSERT_TRUE(told_.WaitForTroubles(2));
  tracker.Stop();
  // A lower bound, as another try may come between the second trouble and Stop.
  EXPECT_GE(asked.load(), 2);
  EXPECT_EQ(told_.troubles()[0], "adb missing: starting adb/adb: No such file or directory");
}

TEST_F(DeviceTrackerTest, AServerStartedOnRequestIsTracked) {
  // The server "starts" when asked: the listener is made by startServer,
  // on the port the tracker asks.
  std::unique_ptr<FakeAdbServer> server;
  // Chosen before any server exists, because the tracker's options and the later listener must
  // name the same port.
  const std::uint16_t port = RefusingPort();
  TrackerOptions options = OptionsFor(port);
  std::atomic<int> asked{0};
  options.startServer = [&] {
    // Only the first call makes a listener; a further one would replace the server in use, and the
    // count checked below would show it.
    if (asked++ == 0) {
      server = std::make_unique<FakeAdbServer>(std::vector<FakeAdbServer::Script>{[](ServerEnd& end) {
                                                 end.Request();
                                                 end.Send("OKAY");
                                                 end.SendListing("x\tdevice\n");
                                                 end.SeesClientGo();
                                               }},
                                               port);
    }
    return Status::Ok();
  };
  DeviceTracker tracker(platform::DefaultEnv(), options);
  tracker.Start();
  EXPECT_TRUE(told_.WaitForListings(1));
  tracker.Stop();
  EXPECT_THAT(told_.listings(), ElementsAre("x=device"));
  EXPECT_EQ(asked.load(), 1);
  ASSERT_EQ(told_.troubles().size(), 1u) << "the refusal before the start is still said";
  EXPECT_THAT(told_.troubles()[0], HasSubstr("adb is not running"));
}

TEST_F(DeviceTrackerTest, StopEndsAQuietStreamAndAWaitToRetry) {
  FakeAdbServer server({[&](ServerEnd& end) {
    server.Ask(end);
    end.Send("OKAY");
    end.SendListing("a\tdevice\n");
    // Runs on the server's thread. The server's destructor joins it before the test ends, so a
    // failure here still counts for this test.
    EXPECT_TRUE(end.SeesClientGo()) << "the tracker closes its connection when stopped";
  }});
  {
    DeviceTracker tracker(platform::DefaultEnv(), OptionsFor(server.port()));
    tracker.Start();
    ASSERT_TRUE(told_.WaitForListings(1));
    const auto before = std::chrono::steady_clock::now();
    tracker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, seconds(5)) << "a bound against a hang, not a speed";
  }
  TrackerOptions slow = OptionsFor(RefusingPort());
  // With 60 s between tries, a Stop that returns within 5 s must have cut the wait short rather
  // than sat it out.
  slow.firstRetry = slow.longestRetry = seconds(60);
  DeviceTracker waiting(platform::DefaultEnv(), slow);
  waiting.Start();
  ASSERT_TRUE(told_.WaitForTroubles(1));
  const auto before = std::chrono::steady_clock::now();
  waiting.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, seconds(5));
}

}  // namespace
}  // namespace velkor::fleet
