#!/bin/sh
# Runs one test command with its own shared-memory names and state directory,
# so tests can run side by side, and removes what it left behind.
prefix="npt-$$-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
# In a sanitizer build (scripts/sanitize.sh), leak reports of Qt's own
# plugins are suppressed; elsewhere the variable is read by nobody.
here=$(cd "$(dirname "$0")" && pwd)
case "${LSAN_OPTIONS:-}" in
  *suppressions=*) ;;
  *) LSAN_OPTIONS="suppressions=$here/../scripts/lsan.supp:fast_unwind_on_malloc=0:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"; export LSAN_OPTIONS ;;
esac
state=$(mktemp -d "${TMPDIR:-/tmp}/np-state.XXXXXX")
NICPROBE_SHM_PREFIX=$prefix NICPROBE_STATE_DIR=$state "$@"
rc=$?
rm -f /dev/shm/"$prefix"-* 2>/dev/null
rm -rf "$state"
exit $rc
