#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and the machine lacks.
#   install-deps.sh          install what is missing
#   install-deps.sh --list   print the install list, one package a line (tools/check-deps.sh reads it)
# Every command that a script or CMake file calls is listed in tools/external-commands.txt, and
# tools/check-deps.sh fails when its package is not installed by this list (or as a dependency
# of a package in it). Packages go in with --no-install-recommends: list what is recommended too.
set -euo pipefail
packages=(
  cmake ninja-build g++                         # the host build
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64   # the Windows build: compilers, windres, objdump
  googletest libbenchmark-dev                   # test and benchmark libraries
  wine64 wine                                   # wine64 is the loader; wine has wine, wineserver, wineboot, winepath
  fonts-wine                                    # Wine's own fonts: Marlett (title-bar buttons), Tahoma
  xvfb x11-utils                                # the display for Wine's windows; xdpyinfo
  util-linux                                    # setsid, flock
  python3-numpy                                 # /usr/bin/python3 with numpy reads the data files
  python3-scipy                                 # the fit tests' reference fits (scipy.optimize)
  socat                                         # pty pairs for the serial-link tests
  ghostscript                                   # gs reads the PostScript of the print tests
  valgrind                                      # callgrind counts the decoders' instructions (decode-ipw.sh)
)
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in "${packages[@]}"; do
  have_pkg "$pkg" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "install-deps: installing ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  # Through env: sudo clears the environment (env_reset), and apt must not stop to ask.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
