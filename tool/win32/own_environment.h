// SPDX-License-Identifier: Apache-2.0
// What Dorvane keeps out of its own environment. The library starts adb by
// shell execution, which hands the program Dorvane's environment as it is,
// and the adb server such a run may start keeps it long after Dorvane has
// ended, where anyone who may read a process's environment finds it.
#ifndef DORVANE_WIN32_OWN_ENVIRONMENT_H_
#define DORVANE_WIN32_OWN_ENVIRONMENT_H_

namespace dorvane::win32 {

// Takes velkorctl's password (VELKOR_PASSWORD), which Dorvane never reads,
// out of both copies of the environment: the process's, which programs
// inherit, and the C runtime's. Called first, before any thread or child
// starts. The early build's password stays: the library reads it at each
// login.
void ForgetVelkorctlPassword();

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_OWN_ENVIRONMENT_H_
