/* SPDX-License-Identifier: Apache-2.0 */
/* Uses the library the way an integrator would: log in, ask the version,
 * send one message of our own and read its reply, log out.
 *
 *   velkor-example [password]
 */
#include <stdio.h>
#include <string.h>

#include "velkor.h"

int main(int argc, char** argv) {
  const char* password = argc > 1 ? argv[1] : "123456";
  uint16_t retCode = 0;

  printf("library version: %s\n", Version());

  unsigned char ok = Init_Device(password, &retCode);
  printf("login: %s (retCode %u)\n", ok ? "succeeded" : "failed", (unsigned)retCode);
  if (!ok) return 1;

  /* A raw request: the whole message is ours, line end included. */
  const char request[] = "{\"method\":\"GetIDCode\",\"request\":true,\"seq\":1}\r\n";
  int sent = VELKOR_API_SendMsg(request, (int32_t)strlen(request));
  printf("raw request: %d bytes sent\n", sent);

  char reply[1024];
  memset(reply, 0, sizeof reply);
  int received = VELKOR_API_RecvMsg(reply);
  if (received > 0) {
    printf("raw reply: %d bytes read: %s\n", received, reply);
  } else {
    printf("raw reply: none (%d)\n", received);
  }

  Release_Device();
  printf("logged out\n");
  return received > 0 ? 0 : 1;
}
