// SPDX-License-Identifier: Apache-2.0
// The library's only messages: plain text on standard output, for hosts
// that have a console.
#ifndef VELKOR_CORE_DIAGNOSTICS_H_
#define VELKOR_CORE_DIAGNOSTICS_H_

#include "platform/env.h"

namespace velkor {

constexpr char kSocketLayerError[] = "init socket error\r\n";
constexpr char kBridgeToolError[] = "execute adb.exe error\r\n";
constexpr char kConnectError[] = "connect error !";
// Names the cause only: the text itself may be a password.
constexpr char kRequestTextError[] = "request text is not valid UTF-8, not sent\r\n";

inline void WriteDiagnostic(platform::Env& env, const char* text) { env.WriteStandardOutput(text); }

}  // namespace velkor

#endif  // VELKOR_CORE_DIAGNOSTICS_H_
