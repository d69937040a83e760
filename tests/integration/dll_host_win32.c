/* SPDX-License-Identifier: Apache-2.0 */
/* A host program for velkor.dll, loading it at run time as an integrator's
 * program may, so that a test can watch how the DLL unloads:
 *
 *   velkor_dll_host DLL idle|call|free
 *
 * idle: load the DLL and end without calling it. call: load it, call
 * Release_Device (which makes the library's state), end. free: the same,
 * then FreeLibrary and say how long that took and whether the DLL is still
 * mapped, then go on running briefly before ending. Exit code 0 when every
 * step worked. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

typedef unsigned char (*ReleaseDeviceFunction)(void);

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s DLL idle|call|free\n", argv[0]);
    return 2;
  }
  const char* mode = argv[2];
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == NULL) {
    printf("cannot load %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  if (strcmp(mode, "idle") == 0) return 0;

  ReleaseDeviceFunction release = (ReleaseDeviceFunction)(void*)GetProcAddress(library, "Release_Device");
  if (release == NULL || release() != 0) {
    printf("Release_Device failed\n");
    return 1;
  }
  if (strcmp(mode, "call") == 0) return 0;

  ULONGLONG started = GetTickCount64();
  if (!FreeLibrary(library)) {
    printf("FreeLibrary failed\n");
    return 1;
  }
  printf("FreeLibrary took %llu ms\n", (unsigned long long)(GetTickCount64() - started));
  HMODULE still = NULL;
  BOOL mapped = GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, argv[1], &still);
  printf("mapped after FreeLibrary: %s\n", mapped ? "yes" : "no");
  fflush(stdout);
  Sleep(300); /* the host runs on */
  return 0;
}
