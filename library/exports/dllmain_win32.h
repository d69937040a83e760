// SPDX-License-Identifier: Apache-2.0
// The library's one instance per process on Windows, and its unload, which
// DllMain runs (dllmain_win32.cc).
#ifndef VELKOR_EXPORTS_DLLMAIN_WIN32_H_
#define VELKOR_EXPORTS_DLLMAIN_WIN32_H_

#include "core/library.h"
#include "core/variant.h"

namespace velkor::exports {

// The instance, made at the first call. Throws when it cannot be made; the
// next call tries again.
Library& WindowsLibrary(Variant variant, const char* earlyPasswordDefault);

}  // namespace velkor::exports

#endif  // VELKOR_EXPORTS_DLLMAIN_WIN32_H_
