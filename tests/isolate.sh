#!/bin/sh
# Runs one test command with its own shared-memory names and state directory,
# so tests can run side by side, and removes what it left behind.
prefix="npt-$$-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
state=$(mktemp -d "${TMPDIR:-/tmp}/np-state.XXXXXX")
NICPROBE_SHM_PREFIX=$prefix NICPROBE_STATE_DIR=$state "$@"
rc=$?
rm -f /dev/shm/"$prefix"-* 2>/dev/null
rm -rf "$state"
exit $rc
