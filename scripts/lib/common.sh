# Shared by scripts/run and scripts/test: installs what is missing, configures and builds.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Debian packages the build, the window and the test peers need.
# Test peers are added by the issues that need them.
TEST_PACKAGES=(microsocks dante-server tinyproxy-bin openssh-server openssh-client
               # a private print spooler with raw queues; a private bus with a mock of BlueZ
               cups cups-client dbus-daemon python3-dbusmock
               # the window on a real X server with a window manager, in the users' locale
               xvfb openbox locales
               # systemd-analyze verify of the service's unit (nothing is started)
               systemd
               # the install tree's check: completion as bash runs it, pages, menu entry
               bash-completion man-db desktop-file-utils appstream
               # the installed-package check reads the service's /status
               curl
               # https on loopback for the service's posts: a test authority, a TLS end
               openssl socat)

# The Windows build: the mingw-w64 cross compiler (its -posix thread model), GoogleTest's
# sources to cross-build, and Wine (64-bit only) to run the programs; python3 holds the peers.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 googletest wine64 python3)

BUILD_PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev clang-tidy pkg-config ccache
                libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
                qt6-base-dev libcurl4-openssl-dev
                # printer queues (CUPS) and the system bus (sd-bus) of the device layer
                libcups2-dev libsystemd-dev
                # the weighing service: its loopback HTTP interface and its durable outbox
                libmicrohttpd-dev libsqlite3-dev
                # the window's fonts where Tahoma is not installed
                fonts-dejavu-core fonts-dejavu-extra
                # Qt's own texts (message-box buttons) in Portuguese
                qt6-translations-l10n
                # the window's SVG icon; manual pages from their scdoc sources
                libqt6svg6 scdoc)

# What scripts/package needs on top of BUILD_PACKAGES to build and check the Debian packages.
PACKAGE_PACKAGES=(debhelper devscripts lintian dpkg-dev fakeroot)

# The service's unit under a real systemd: a Debian root, booted in a container.
SYSTEMD_TEST_PACKAGES=(debootstrap systemd-container)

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

# Generates a locale (e.g. pt_BR.UTF-8) unless it is there already; the locales package must
# be installed.
ensure_locale() {
  local name=$1 charset=${1#*.}
  local normalized
  normalized=$(echo "${name%%.*}.${charset,,}" | sed 's/-//g')
  locale -a 2>/dev/null | grep -qix -e "$name" -e "$normalized" && return 0
  echo "Generating locale $name"
  if ! grep -q "^$name $charset\$" /etc/locale.gen 2>/dev/null; then
    if grep -q "^# *$name $charset\$" /etc/locale.gen 2>/dev/null; then
      as_root sed -i "s/^# *$name $charset\$/$name $charset/" /etc/locale.gen
    else
      echo "$name $charset" | as_root tee -a /etc/locale.gen >/dev/null
    fi
  fi
  as_root locale-gen >/dev/null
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

# Warnings are errors in every build the scripts make: a warning nobody has to read is one
# that stays.
default_build_options() {
  echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DBALVIRA_APP=ON -DBALVIRA_WERROR=ON"
}

# The C++ sources a piece of work changed: against its merge base with main when it is on a
# branch of its own, else those of the last commit; only files the build compiles.
changed_sources() {
  local db=$1 base head
  head=$(git -C "$ROOT" rev-parse HEAD 2>/dev/null) || return 0
  base=$(git -C "$ROOT" merge-base HEAD main 2>/dev/null || true)
  if [ -z "$base" ] || [ "$base" = "$head" ]; then
    base=$(git -C "$ROOT" rev-parse -q --verify HEAD~1 2>/dev/null) || return 0
  fi
  local f
  git -C "$ROOT" diff --name-only --diff-filter=d "$base" -- '*.cpp' | while read -r f; do
    grep -qF "\"file\": \"$ROOT/$f\"" "$db" && echo "$ROOT/$f"
  done
  return 0
}

windows_build_options() {
  echo "-DCMAKE_TOOLCHAIN_FILE=$ROOT/cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo" \
       "-DBALVIRA_APP=OFF -DBALVIRA_BENCH=OFF -DBALVIRA_WERROR=ON -DPython3_EXECUTABLE=/usr/bin/python3"
}

wine_program() {
  local p
  for p in wine64 wine /usr/lib/wine/wine64; do
    command -v "$p" >/dev/null 2>&1 && { command -v "$p"; return 0; }
  done
  return 1
}

# with_wine <build dir> <command...>: runs the command with a Wine prefix of its own inside
# the build tree and one persistent wineserver, warmed up by a detached first program (without
# it each program waits on Wine's pipes for seconds); the server is stopped afterwards.
with_wine() {
  local dir=$1; shift
  local wine server rc=0
  wine=$(wine_program)
  server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  export WINEPREFIX="$dir/wine-prefix" WINEDEBUG=-all WINESERVER="$server" WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"  # the server starts in it; the first program fills it
  "$server" -p
  setsid "$wine" cmd /c exit </dev/null >/dev/null 2>&1 &
  # The first program of a prefix starts Wine's services; the tests start once it has ended.
  local warmup=$! i
  for ((i = 0; i < 600; i++)); do kill -0 "$warmup" 2>/dev/null || break; sleep 0.2; done
  "$@" || rc=$?
  "$server" -k || true
  "$server" -w || true
  return $rc
}
