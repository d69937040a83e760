// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/unique_fd.h"

#include <errno.h>
#include <fcntl.h>

#include "platform/posix/posix_error.h"

namespace velkor::platform {

Status MakePipe(Pipe* pipe) {
  int ends[2];
  // The descriptors are handed over only on success, so a failure leaves whatever *pipe already
  // owned open and unchanged.
  if (::pipe2(ends, O_CLOEXEC) != 0) return PosixError("making a pipe", errno);
  pipe->read.Reset(ends[0]);
  pipe->write.Reset(ends[1]);
  return Status::Ok();
}

}  // namespace velkor::platform
