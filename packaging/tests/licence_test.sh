#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The project's licence holds everywhere: LICENSE is the Apache License 2.0
# text as published, and every source file git tracks names it in its first
# lines (scripts/spdx --check, which knows what counts as a source file;
# scripts/spdx adds the missing lines). Every file without it is named.
#
#   licence_test.sh SOURCE_DIR
#
# Exits 77 (skipped) after the LICENSE check when SOURCE_DIR is not a git
# work tree: then there is no list of tracked files to go through.
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: $0 SOURCE_DIR" >&2
  exit 2
fi
source="$(realpath "$1")"
failed=0

# The SHA-256 of the Apache License 2.0 text as apache.org publishes it
# (LICENSE-2.0.txt), the same as Debian's /usr/share/common-licenses/Apache-2.0.
apache_sha256=cfc7749b96f63bd31c3c42b5c471bf756814053e847c10f3eb003417bc523d30
if [ ! -f "$source/LICENSE" ]; then
  echo "licence_test: no LICENSE in $source" >&2
  failed=1
elif [ "$(sha256sum <"$source/LICENSE" | cut -d' ' -f1)" != "$apache_sha256" ]; then
  echo "licence_test: LICENSE is not the Apache License 2.0 text" >&2
  if [ -f /usr/share/common-licenses/Apache-2.0 ]; then
    diff /usr/share/common-licenses/Apache-2.0 "$source/LICENSE" | head -n 20 >&2 || true
  fi
  failed=1
else
  echo "licence_test: LICENSE is the Apache License 2.0 text"
fi

if ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "licence_test: $source is not a git work tree: the source files were not checked"
  [ "$failed" = 0 ] && exit 77
  exit 1
fi
"$source/scripts/spdx" --check "$source" || failed=1

exit "$failed"
