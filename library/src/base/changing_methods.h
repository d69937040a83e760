// SPDX-License-Identifier: Apache-2.0
// The recorder's methods that change what it holds: its record, its clock,
// its storage mode, its password, its face information. A message that
// names one is a change, claimed like every write, whoever sends it
// (velkorctl's send, Dorvane's message console).
#ifndef VELKOR_BASE_CHANGING_METHODS_H_
#define VELKOR_BASE_CHANGING_METHODS_H_

#include <string>

namespace velkor {

bool MethodChangesRecorder(const std::string& method);

// The method a request's JSON text names; "" when it is no JSON object or
// names none (the recorder then does nothing with it).
std::string MethodOfRequest(const std::string& text);

}  // namespace velkor

#endif  // VELKOR_BASE_CHANGING_METHODS_H_
