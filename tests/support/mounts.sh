#!/bin/sh
# Runs a test binary where it may mount a small tmpfs of its own (tests/support/Disk.h):
# in a mount namespace of its own as root, else in a user namespace that maps root to root
# (containers that drop CAP_SYS_ADMIN often still allow one). Where neither can be made, the
# binary runs as it is with the write shim preloaded, which answers ENOSPC for writes into a
# folder the test has marked full: the same errno at the same call, only without a real mount.
# Usage: mounts.sh <shim.so> <binary> [args...]
shim=$1
shift
if [ -z "${LUMORA_NO_MOUNTS:-}" ]; then
  if unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private "$@"
  fi
  if [ "$(id -u)" -eq 0 ] && unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
    exec unshare --user --map-root-user --mount --propagation private "$@"
  fi
fi
marks=$(mktemp "${TMPDIR:-/tmp}/lumora-full.XXXXXX")
trap 'rm -f "$marks"' EXIT
LUMORA_FULL_MARKS=$marks LD_PRELOAD=$shim${LD_PRELOAD:+:$LD_PRELOAD} "$@"
