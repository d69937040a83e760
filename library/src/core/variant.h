// SPDX-License-Identifier: Apache-2.0
// The three builds of the library share one core; each build's export layer
// picks its variant, and the core asks these features where they differ.
#ifndef VELKOR_CORE_VARIANT_H_
#define VELKOR_CORE_VARIANT_H_

namespace velkor {

enum class Variant { kStandard, kTimeZone, kEarly };

struct VariantFeatures {
  bool keepAlive;                   // heartbeat thread from load to unload
  bool deviceSelection;             // ZFY_Connect and the "-s" command lines
  bool enableOnRefusal;             // connect first, "shell adbenable" + forward on refusal
  bool disconnectAfterFailedLogin;  // a rejected or missing login reply drops the link
  bool fixedLoginPassword;          // login sends the configured password, not the caller's
  bool sendsTimeZone;               // SyncDevTime adds "timeZone"
  bool convertsNameFields;          // name fields go through the ANSI code page
  bool listsDevices;                // ZFY_Devices fills the caller's list
};

constexpr VariantFeatures FeaturesOf(Variant variant) {
  switch (variant) {
    case Variant::kTimeZone:
      return {.keepAlive = true,
              .deviceSelection = true,
              .enableOnRefusal = true,
              .disconnectAfterFailedLogin = true,
              .fixedLoginPassword = false,
              .sendsTimeZone = true,
              .convertsNameFields = false,
              .listsDevices = true};
    case Variant::kEarly:
      return {.keepAlive = false,
              .deviceSelection = false,
              .enableOnRefusal = false,
              .disconnectAfterFailedLogin = false,
              .fixedLoginPassword = true,
              .sendsTimeZone = false,
              .convertsNameFields = true,
              .listsDevices = false};
    case Variant::kStandard:
    default:
      return {.keepAlive = true,
              .deviceSelection = true,
              .enableOnRefusal = true,
              .disconnectAfterFailedLogin = true,
              .fixedLoginPassword = false,
              .sendsTimeZone = false,
              .convertsNameFields = true,
              .listsDevices = true};
  }
}

}  // namespace velkor

#endif  // VELKOR_CORE_VARIANT_H_
