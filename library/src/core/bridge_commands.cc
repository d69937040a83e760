#include "core/bridge_commands.h"

#include "core/command_line.h"

namespace velkor {
namespace {

std::string ForDevice(const std::string& serial, const char* command) {
  if (serial.empty()) return command;
  // Quoted, so a serial with blanks stays one argument and cannot add
  // commands of its own; ordinary serials come out unchanged.
  return "-s " + QuoteArgument(serial) + " " + command;
}

}  // namespace

std::string EnableServiceLine(const std::string& serial) { return ForDevice(serial, "shell adbenable"); }

std::string ForwardLine(const std::string& serial) { return ForDevice(serial, "forward tcp:8888 tcp:9000"); }

std::string RemoveForwardLine(const std::string& serial) { return ForDevice(serial, "forward --remove tcp:8888"); }

}  // namespace velkor
