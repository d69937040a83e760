// SPDX-License-Identifier: Apache-2.0
// recorder-sim: a simulated body-worn video recorder that serves the
// recorder's JSON command service over TCP and, with --adb-port, as a device
// of the Android Debug Bridge. See README.md for the options.
#include <CLI/CLI.hpp>
#include <asio.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adb_device.h"
#include "command_service.h"
#include "file_util.h"
#include "methods.h"
#include "recorder_state.h"
#include "server.h"

namespace {

namespace fs = std::filesystem;

// The command line as parsed. AddOptions binds each member to an option and Run copies the values
// into the service, server and adb settings. The defaults here are the ones in force when an
// option is not given.
struct Options {
  int port = 8888;
  std::string bind = "127.0.0.1";
  // Optional, so that Run can tell a password that was given from none and print its note about an
  // existing state only in the first case.
  std::optional<std::string> password;
  std::string state_path;
  std::string storage_dir;
  std::string log_path;
  std::string stats_path;
  std::string listen_trigger;
  int unterminated_ms = 300;
  // Having a value is what switches the adb device on; 0 cannot mean "off" because it asks for any
  // free port.
  std::optional<int> adb_port;
  bool service_enabled = false;
  bool adb_unauthorized = false;
  bool no_tcp = false;

  int reply_delay_ms = 0;
  int reply_pieces = 1;
  int piece_gap_ms = 50;
  std::optional<std::string> reply_raw;
  std::string reply_raw_file;
  bool no_prefix = false;
  std::size_t pad_to = 0;
  bool close_instead = false;
  bool silent = false;
  std::vector<std::string> only_methods;
};

// The parser keeps references to the members of `o`, so `o` must outlive the parse and holds the
// user's values only afterwards. Ranges, needs and excludes are checked during the parse, so Run
// does not see a combination they forbid.
void AddOptions(CLI::App& app, Options& o) {
  app.add_option("--port", o.port, "TCP port to listen on (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--bind", o.bind, "address to listen on")->capture_default_str();
  app.add_option("--password", o.password,
                 "initial password (used when the state is new; default 123456)");
  app.add_option("--state", o.state_path,
                 "JSON state file; created with defaults when missing");
  app.add_option("--storage", o.storage_dir,
                 "storage directory for FaceInfo (default: STATE.storage, or a "
                 "temporary directory)");
  app.add_option("--log", o.log_path,
                 "append every received byte, as received, to this file");
  app.add_option("--stats", o.stats_path,
                 "rewrite counters as JSON in this file after each message");
  app.add_option("--listen-trigger", o.listen_trigger,
                 "listen only once this file exists (checked every 20 ms)");
  app.add_option("--unterminated-ms", o.unterminated_ms,
                 "answer a complete JSON object without line end after this "
                 "many quiet milliseconds (0: never)")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();

  const char* adb_group = "Debug bridge device";
  // Kept so that the flags below can require this option; giving one of them without --adb-port is
  // a parse error.
  auto* adb_port =
      app.add_option("--adb-port", o.adb_port,
                     "also be a device for adb on this port (5555..5585, odd: "
                     "found by a starting adb server; any: adb connect; 0: any "
                     "free port)")
          ->check(CLI::Range(0, 65535))
          ->group(adb_group);
  app.add_flag("--service-enabled", o.service_enabled,
               "start with the command service enabled for adb (as after "
               "\"adb shell adbenable\")")
      ->needs(adb_port)
      ->group(adb_group);
  app.add_flag("--adb-unauthorized", o.adb_unauthorized,
               "never authorize adb: it lists the device as \"unauthorized\"")
      ->needs(adb_port)
      ->group(adb_group);
  // Needs the adb port because otherwise no endpoint would be left to reach the service.
  app.add_flag("--no-tcp", o.no_tcp,
               "serve the command service only through adb (no --port "
               "listener)")
      ->needs(adb_port)
      ->group(adb_group);

  const char* group = "Misbehaviour (for tests; see --only-method)";
  app.add_option("--reply-delay", o.reply_delay_ms, "wait MS before replying")
      ->check(CLI::NonNegativeNumber)
      ->group(group);
  app.add_option("--reply-pieces", o.reply_pieces,
                 "send each reply (prefix included) in N pieces")
      ->check(CLI::PositiveNumber)
      ->group(group);
  app.add_option("--piece-gap", o.piece_gap_ms, "pause MS between pieces")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str()
      ->group(group);
  // Kept for the excludes below: text and file both set the same reply_raw in Run, so only one may
  // be given.
  auto* raw = app.add_option("--reply-raw", o.reply_raw,
                             "send TEXT instead of the reply's JSON text")
                  ->group(group);
  app.add_option("--reply-raw-file", o.reply_raw_file,
                 "send the bytes of FILE instead of the reply's JSON text")
      ->check(CLI::ExistingFile)
      ->excludes(raw)
      ->group(group);
  app.add_flag("--no-prefix", o.no_prefix, "omit the two prefix bytes")
      ->group(group);
  app.add_option("--pad-to", o.pad_to,
                 "pad the JSON reply with a member \"pad\" so that the reply "
                 "is N bytes, prefix included")
      ->group(group);
  auto* close = app.add_flag("--close-instead", o.close_instead,
                             "close the connection instead of replying")
                    ->group(group);
  app.add_flag("--silent", o.silent, "never reply")->excludes(close)->group(group);
  app.add_option("--only-method", o.only_methods,
                 "misbehave only for this method (repeatable)")
      ->group(group);
}

// Sets up in order of dependence: state, storage directory, service, then the endpoints on one
// event loop. A set-up failure prints a message and returns 1 at once; otherwise the call blocks
// until the loop stops.
int Run(const Options& o) {
  recsim::RecorderState initial;
  if (o.password) initial.password = *o.password;

  std::unique_ptr<recsim::StateStore> store;
  if (o.state_path.empty()) {
    store = std::make_unique<recsim::StateStore>(initial);
  } else {
    std::string error;
    store = recsim::StateStore::Open(o.state_path, initial, &error);
    if (!store) {
      std::cerr << "recorder-sim: " << error << std::endl;
      return 1;
    }
    // An existing state file wins over --password. This is only a note, and the start goes on.
    if (o.password && store->Get().password != *o.password) {
      std::cerr << "recorder-sim: note: " << o.state_path
                << " keeps its own password; --password applies to a new "
                   "state only"
                << std::endl;
    }
  }

  // Storage for FaceInfo directories. Without --storage and --state the
  // service makes a temporary one when it first needs it.
  std::string storage = o.storage_dir;
  // With --state dev.json and no --storage this gives "dev.json.storage". With neither option the
  // path stays empty, which the service takes as the request for a temporary directory.
  if (storage.empty() && !o.state_path.empty()) storage = o.state_path + ".storage";
  fs::path storage_path;
  if (!storage.empty()) {
    std::error_code ec;
    fs::create_directories(storage, ec);
    // canonical needs an existing path, so it runs only after the directories are made. It turns a
    // relative path into the absolute one the service expects, and the check below covers the
    // errors of both calls.
    if (!ec) storage_path = fs::canonical(storage, ec);
    if (ec) {
      std::cerr << "recorder-sim: storage directory " << storage << ": "
                << ec.message() << std::endl;
      return 1;
    }
  }

  recsim::ServiceOptions service_options;
  service_options.storage_dir = storage_path.string();
  service_options.log_path = o.log_path;
  service_options.stats_path = o.stats_path;
  recsim::Misbehaviour& mis = service_options.misbehaviour;
  mis.reply_delay_ms = o.reply_delay_ms;
  mis.reply_pieces = o.reply_pieces;
  mis.piece_gap_ms = o.piece_gap_ms;
  mis.reply_raw = o.reply_raw;
  // Read once, at the start; later changes to the file have no effect. An empty file still sets
  // reply_raw, which differs from leaving it unset.
  if (!o.reply_raw_file.empty()) {
    std::string bytes;
    std::string error;
    if (!recsim::ReadWholeFile(o.reply_raw_file, &bytes, &error)) {
      std::cerr << "recorder-sim: " << error << std::endl;
      return 1;
    }
    mis.reply_raw = bytes;
  }
  mis.no_prefix = o.no_prefix;
  mis.pad_to = o.pad_to;
  mis.close_instead = o.close_instead;
  mis.silent = o.silent;
  // Repeated names collapse in the set. Without --only-method it stays empty, and the misbehaviour
  // then applies to every message.
  mis.only_methods.insert(o.only_methods.begin(), o.only_methods.end());
  for (const std::string& method : o.only_methods) {
    // An unknown name is reported but stays in the set, so the start does not fail.
    if (!recsim::IsKnownMethod(method)) {
      std::cerr << "recorder-sim: note: --only-method " << method
                << " is not a method this recorder serves" << std::endl;
    }
  }

  // Holds a reference to the store, so it is declared after it and destroyed before it.
  recsim::CommandService service(*store, service_options);
  std::string error;
  if (!service.Start(&error)) {
    std::cerr << "recorder-sim: " << error << std::endl;
    return 1;
  }

  // Declared outside the block because the listener's error callback writes to it. The block ends
  // the lifetime of the endpoints and the loop before the service they use is destroyed.
  int exit_code = 0;
  {
    // Declared first in the block, so it is destroyed after the server, the adb device and the
    // signal set that are built on it.
    asio::io_context io;
    recsim::ServerOptions server_options;
    server_options.bind_address = o.bind;
    server_options.port = static_cast<unsigned short>(o.port);
    server_options.listen_trigger = o.listen_trigger;
    server_options.unterminated_ms = o.unterminated_ms;
    recsim::Server server(io, service, server_options);

    std::unique_ptr<recsim::AdbDevice> adb_device;
    // The adb device starts before the loop runs, so a port that cannot be bound ends the program
    // here with 1. `bound` carries the real port, which matters when 0 was asked for.
    if (o.adb_port) {
      recsim::AdbDeviceOptions adb_options;
      adb_options.bind_address = o.bind;
      adb_options.port = static_cast<unsigned short>(*o.adb_port);
      adb_options.service_enabled = o.service_enabled;
      adb_options.unauthorized = o.adb_unauthorized;
      adb_options.unterminated_ms = o.unterminated_ms;
      adb_device = std::make_unique<recsim::AdbDevice>(io, service, adb_options);
      asio::ip::tcp::endpoint bound;
      if (!adb_device->Start(&bound, &error)) {
        std::cerr << "recorder-sim: " << error << std::endl;
        return 1;
      }
      std::cout << "recorder-sim adb device on " << bound.address().to_string()
                << ":" << bound.port() << std::endl;
    }

    // The pending wait also counts as work for the loop, so io.run does not return merely because
    // no connection is open.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const asio::error_code& wait_ec, int) {
      // Cancelling the wait, as the error callback below does, also completes it, with an error;
      // only a real signal may go on to stop the endpoints.
      if (wait_ec) return;
      server.Stop();
      if (adb_device) adb_device->Stop();
      io.stop();
    });

    // With --no-tcp the server object still exists, so the signal handler can refer to it; it is
    // just not started.
    if (!o.no_tcp) {
      server.Start(
          [](const asio::ip::tcp::endpoint& endpoint) {
            std::cout << "recorder-sim listening on "
                      << endpoint.address().to_string() << ":"
                      << endpoint.port() << std::endl;
          },
          [&](const std::string& message) {
            std::cerr << "recorder-sim: " << message << std::endl;
            exit_code = 1;
            signals.cancel();
            io.stop();
          });
    }
    io.run();
  }

  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  // Without this, writing to a pipe or socket whose reader has gone would kill the process; now
  // the write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{"recorder-sim: a simulated body-worn video recorder"};
  Options options;
  AddOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Asking for --help also arrives here as an exception; app.exit prints the fitting text and
    // returns 0 for help, another code for real errors.
    return app.exit(e);
  }
  try {
    // Library errors thrown during set-up or out of io.run end as a message and exit code 1 rather
    // than as an abort.
    return Run(options);
  } catch (const std::exception& e) {
    std::cerr << "recorder-sim: " << e.what() << std::endl;
    return 1;
  }
}
