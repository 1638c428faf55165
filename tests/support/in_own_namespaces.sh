#!/bin/sh
# Runs a test in a user and a mount namespace of its own, where it may mount
# a tmpfs without CAP_SYS_ADMIN on the machine and without touching the
# machine's mounts. Where the system allows no such namespace the test runs
# as it is and skips, saying why; the test command counts that skip as a failure.
if unshare --user --map-root-user --mount true 2>/dev/null; then
  exec unshare --user --map-root-user --mount "$@"
fi
echo "no user and mount namespace of its own here; running without one" >&2
exec "$@"
