#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins of id, dpkg-query, sudo and apt-get (first on the PATH):
# every apt-get call sees DEBIAN_FRONTEND=noninteractive, also through a sudo that clears the
# environment as sudo's env_reset does, so that apt never stops to ask; as root no sudo is used;
# with every package there nothing is called.
set -uo pipefail
script="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect() {
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failed=1; fi
}

stubs=$work/bin
mkdir -p "$stubs"
# id -u: the user in $STUB_UID. dpkg-query: every package missing unless $STUB_INSTALLED is set.
cat > "$stubs/id" <<'STUB'
#!/bin/sh
echo "$STUB_UID"
STUB
cat > "$stubs/dpkg-query" <<'STUB'
#!/bin/sh
[ -n "${STUB_INSTALLED:-}" ] && printf 'install ok installed'
STUB
# sudo keeps only the PATH (env_reset; Debian's sudoers keeps no DEBIAN_FRONTEND).
cat > "$stubs/sudo" <<'STUB'
#!/bin/sh
echo "sudo" >> "$STUB_LOG"
exec env -i PATH="$PATH" STUB_LOG="$STUB_LOG" "$@"
STUB
cat > "$stubs/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $1 DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}" >> "$STUB_LOG"
STUB
chmod +x "$stubs"/*

# run <uid> [installed]: the calls in $work/calls.
run() {
  rm -f "$work/calls"
  touch "$work/calls"
  env -u DEBIAN_FRONTEND PATH="$stubs:$PATH" STUB_LOG="$work/calls" STUB_UID="$1" STUB_INSTALLED="${2:-}" \
    bash "$script" > "$work/out" 2>&1
}

run 1000
expect "a user: through sudo, each apt-get non-interactive" \
  diff <(printf '%s\n' sudo "apt-get update DEBIAN_FRONTEND=noninteractive" \
                       sudo "apt-get install DEBIAN_FRONTEND=noninteractive") "$work/calls"
run 0
expect "root: no sudo, each apt-get non-interactive" \
  diff <(printf '%s\n' "apt-get update DEBIAN_FRONTEND=noninteractive" \
                       "apt-get install DEBIAN_FRONTEND=noninteractive") "$work/calls"
run 1000 yes
expect "everything there: nothing called" [ ! -s "$work/calls" ]
exit $failed
