// SPDX-License-Identifier: Apache-2.0
#include "base/command_line.h"

namespace velkor {

// Splits a line into arguments and builds such lines, under one quoting convention. The splitter
// makes a single pass from left to right, and QuoteArgument writes backslashes by the same
// counting rule, so the two must change together. A quote left open is no error: the argument runs
// to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;  // an argument has begun (even an empty quoted one)
  bool quoted = false;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '\\') {
      size_t run = 0;
      while (i < line.size() && line[i] == '\\') {
        ++run;
        ++i;
      }
      inArgument = true;
      if (i < line.size() && line[i] == '"') {
        current.append(run / 2, '\\');
        // Three backslashes and a quote give one backslash and a literal quote; two and a quote
        // give one backslash and toggle quoting.
        if (run % 2 == 1) {
          current.push_back('"');
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        current.append(run, '\\');
      }
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      // inArgument decides, not the length of current, so "" gives an empty argument while a run
      // of blanks gives none.
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current.push_back(c);
      inArgument = true;
    }
    ++i;
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    return argument;
  }
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      // Backslashes are held back until the next character shows whether they must be doubled.
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // The closing quote follows these, so they are doubled; otherwise the last would escape it and
  // the argument would run on into the next.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const auto& argument : arguments) {
    // An empty argument still adds its two quotes, so line is empty only before the first
    // argument.
    if (!line.empty()) line.push_back(' ');
    line += QuoteArgument(argument);
  }
  return line;
}

}  // namespace velkor
