// SPDX-License-Identifier: Apache-2.0
// Load and unload of velkor.dll.
//
// The instance is made at the first call of an export, not in DllMain:
// starting Windows Sockets and a thread while the loader lock is held is
// what the rules for DllMain forbid, and nothing can call into the library
// before its first call anyway.
//
// Unload comes in two kinds, told apart by DllMain's third argument:
// - at the end of the process (lpReserved not NULL) the system has already
//   ended every other thread, the keep-alive thread too, perhaps while it
//   held the connection's lock. The unload then shuts Windows Sockets down,
//   pauses 5000 ms, closes the socket and leaves the thread's remains alone:
//   waking or joining it would hang or crash.
// - FreeLibrary while the host runs on (lpReserved NULL): waiting for a
//   thread under the loader lock deadlocks, and a thread left running would
//   run on in unmapped code. A build with a keep-alive thread therefore pins
//   itself in memory when it starts the thread: FreeLibrary then leaves it
//   loaded (and any connection open) until the process ends, and the first
//   kind of unload follows. A build without the thread, or a library that
//   was never called, unloads at once.
#include "dllmain_win32.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "platform/env.h"

namespace velkor::exports {
namespace {

std::atomic<Library*> instance{nullptr};

// Keeps this DLL mapped until the process ends, whatever FreeLibrary does.
void PinThisModule() {
  HMODULE self = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR>(&instance), &self)) {
    throw std::runtime_error("cannot pin the library");
  }
}

}  // namespace

Library& WindowsLibrary(Variant variant, const char* earlyPasswordDefault) {
  static Library* const made = [&] {
    if (FeaturesOf(variant).keepAlive) PinThisModule();  // before the thread starts
    auto* library = new Library(platform::DefaultEnv(), variant, earlyPasswordDefault);
    instance.store(library);
    return library;
  }();
  return *made;
}

}  // namespace velkor::exports

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved) {
  if (reason != DLL_PROCESS_DETACH) return TRUE;
  velkor::Library* library = velkor::exports::instance.exchange(nullptr);
  if (library == nullptr) return TRUE;
  try {
    if (reserved != nullptr) {
      library->UnloadAtProcessEnd();  // never deleted: the process is ending
    } else {
      // Only a build without a keep-alive thread comes here (see above):
      // nothing to wait for.
      library->Unload();
      delete library;
    }
  } catch (...) {
  }
  return TRUE;
}
