/* SPDX-License-Identifier: Apache-2.0 */
/* velkor: access to a body-worn video recorder attached by USB.
 *
 * The recorder is reached through the adb tool in the folder "adb" beside the
 * host program (adb.exe on Windows), which forwards 127.0.0.1:8888 to the
 * recorder's command service. Every function here blocks its caller; none may
 * run concurrently with another (each exchange takes the next reply on the
 * one connection). Texts are zero-terminated byte strings in the computer's
 * ANSI code page. Functions that talk to the recorder return 1 on success and
 * 0 on failure and report a result code through their last argument.
 *
 * The library comes in three variants sharing this header: standard,
 * timezone and early. The early variant does not export Get_Devices and
 * Version. */
#ifndef VELKOR_H_
#define VELKOR_H_

#include <stdint.h>

#include "velkor_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The recorder's personnel record: five zero-terminated texts, end to end. */
typedef struct ZFYInfo {
  char serial[8];     /* device ID */
  char user_no[7];    /* user number */
  char user_name[33]; /* user name (ANSI code page) */
  char unit_no[13];   /* unit number */
  char unit_name[33]; /* unit name (ANSI code page) */
} ZFYInfo;

/* Login and release. retCode: 2 on failure, 1 on success. */
VELKOR_EXPORT unsigned char Init_Device(const char* password, uint16_t* retCode);
/* Closes the connection and removes the port forwarding; always returns 0. */
VELKOR_EXPORT unsigned char Release_Device(void);

/* Device listing and selection. A device list is an array of 32-byte slots,
 * each a zero-terminated serial; at most 32 slots are filled. */
VELKOR_EXPORT unsigned char ZFY_Devices(int32_t* count, char** deviceList);
VELKOR_EXPORT char* Get_Devices(int32_t* count);
VELKOR_EXPORT unsigned char ZFY_Connect(int32_t unused, const char* serial);

/* Identity and personnel record. idCode: a buffer of at least 64 bytes. */
VELKOR_EXPORT unsigned char GetIDCode(char* idCode, uint16_t* retCode);
VELKOR_EXPORT unsigned char GetZFYInfo(ZFYInfo* info, const char* password, uint16_t* retCode);
VELKOR_EXPORT unsigned char WriteZFYInfo(const ZFYInfo* info, const char* password, uint16_t* retCode);

/* Clock (retCode 6/5), storage mode (8/7), resolution and battery (2/1). */
VELKOR_EXPORT unsigned char SyncDevTime(const char* password, uint16_t* retCode);
VELKOR_EXPORT unsigned char SetMSDC(const char* password, uint16_t* retCode);
VELKOR_EXPORT unsigned char ReadDeviceResolution(int32_t* width, int32_t* height, const char* password,
                                                 uint16_t* retCode);
VELKOR_EXPORT unsigned char ReadDeviceBatteryDumpEnergy(int32_t* battery, const char* password,
                                                        uint16_t* retCode);

/* Pass-through. SendMsg sends count bytes as they are and returns the count
 * sent (negative on failure, 0 when nothing was to be sent). RecvMsg reads one
 * reply into a cleared buffer of at least 1022 bytes, drops its two prefix
 * bytes and returns the count read including them (0 after 5 seconds without
 * data). CMD starts adb with the argument line in the background and returns
 * a value above 32 when it started, 0 when not, -1 for a null line. */
VELKOR_EXPORT int32_t VELKOR_API_SendMsg(const char* data, int32_t count);
VELKOR_EXPORT int32_t VELKOR_API_RecvMsg(char* destination);
VELKOR_EXPORT int32_t VELKOR_API_CMD(const char* argumentLine);

/* The library's version text; constant, never freed by the caller. */
VELKOR_EXPORT const char* Version(void);

#ifdef __cplusplus
}
#endif

#endif /* VELKOR_H_ */
