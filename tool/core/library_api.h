// SPDX-License-Identifier: Apache-2.0
// The velkor exports the tool calls, as a table of function pointers. The
// dialog reaches the library only through this table, so tests can put a
// fake library in its place; the program fills it with RealLibrary(). The
// tool links velkor at load time (its import table), as before: no loading
// by name happens here.
#ifndef DORVANE_CORE_LIBRARY_API_H_
#define DORVANE_CORE_LIBRARY_API_H_

#include "velkor.h"

namespace dorvane {

// Each member has exactly the type of the export of the same name in
// velkor.h. Every member must be set.
struct LibraryApi {
  decltype(&::Init_Device) Init_Device = nullptr;
  decltype(&::Release_Device) Release_Device = nullptr;
  decltype(&::ZFY_Devices) ZFY_Devices = nullptr;
  decltype(&::ZFY_Connect) ZFY_Connect = nullptr;
  decltype(&::GetIDCode) GetIDCode = nullptr;
  decltype(&::GetZFYInfo) GetZFYInfo = nullptr;
  decltype(&::WriteZFYInfo) WriteZFYInfo = nullptr;
  decltype(&::SyncDevTime) SyncDevTime = nullptr;
  decltype(&::SetMSDC) SetMSDC = nullptr;
  decltype(&::ReadDeviceResolution) ReadDeviceResolution = nullptr;
  decltype(&::ReadDeviceBatteryDumpEnergy) ReadDeviceBatteryDumpEnergy = nullptr;
  decltype(&::VELKOR_API_SendMsg) VELKOR_API_SendMsg = nullptr;
  decltype(&::VELKOR_API_RecvMsg) VELKOR_API_RecvMsg = nullptr;
};

// The linked library. Defined inline so that only a program that calls it
// (the hosts, the integration tests) needs velkor at link time; the core
// and its unit tests never reference the exports.
inline LibraryApi RealLibrary() {
  LibraryApi api;
  api.Init_Device = &::Init_Device;
  api.Release_Device = &::Release_Device;
  api.ZFY_Devices = &::ZFY_Devices;
  api.ZFY_Connect = &::ZFY_Connect;
  api.GetIDCode = &::GetIDCode;
  api.GetZFYInfo = &::GetZFYInfo;
  api.WriteZFYInfo = &::WriteZFYInfo;
  api.SyncDevTime = &::SyncDevTime;
  api.SetMSDC = &::SetMSDC;
  api.ReadDeviceResolution = &::ReadDeviceResolution;
  api.ReadDeviceBatteryDumpEnergy = &::ReadDeviceBatteryDumpEnergy;
  api.VELKOR_API_SendMsg = &::VELKOR_API_SendMsg;
  api.VELKOR_API_RecvMsg = &::VELKOR_API_RecvMsg;
  return api;
}

}  // namespace dorvane

#endif  // DORVANE_CORE_LIBRARY_API_H_
