# Shared by scripts/run and scripts/test: installs what is missing, configures and builds.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Debian packages the build, the window and the test peers need.
# Test peers are added by the issues that need them.
TEST_PACKAGES=(microsocks dante-server tinyproxy-bin openssh-server openssh-client
               # a private print spooler with raw queues; a private bus with a mock of BlueZ
               cups cups-client dbus-daemon python3-dbusmock
               # systemd-analyze verify of the service's unit (nothing is started)
               systemd
               # the install tree's check: completion as bash runs it, pages, menu entry
               bash-completion man-db desktop-file-utils appstream
               # the installed-package check reads the service's /status
               curl)

BUILD_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
                libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
                qt6-base-dev libcurl4-openssl-dev
                # printer queues (CUPS) and the system bus (sd-bus) of the device layer
                libcups2-dev libsystemd-dev
                # the weighing service: its loopback HTTP interface and its durable outbox
                libmicrohttpd-dev libsqlite3-dev
                # the window's fonts where Tahoma is not installed
                fonts-dejavu-core fonts-dejavu-extra
                # the window's SVG icon; manual pages from their scdoc sources
                libqt6svg6 scdoc)

# What scripts/package needs on top of BUILD_PACKAGES to build and check the Debian packages.
PACKAGE_PACKAGES=(debhelper devscripts lintian dpkg-dev fakeroot)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

# Installs the packages that are absent, without starting any system service.
ensure_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local policy=/usr/sbin/policy-rc.d made_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
    as_root chmod +x "$policy"
    made_policy=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
  [ "$made_policy" -eq 1 ] && as_root rm -f "$policy"
  return 0
}

# configure_and_build <build dir> <cmake options...> [-- <targets...>]
configure_and_build() {
  local dir=$1; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift && targets=("$@")
  cmake -S "$ROOT" -B "$dir" -G Ninja "${options[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}

default_build_options() {
  local werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DBALVIRA_APP=ON -DBALVIRA_WERROR=$werror"
}
