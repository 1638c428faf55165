#!/usr/bin/env bash
# Sets up a Debian 12 machine for Morvane, builds it, and runs the program or the tests.
#   scripts/morvane.sh run    build and start the program
#   scripts/morvane.sh test   build and run every test (plain build under Xvfb, then the
#                             sanitizer build of the Qt-free and QtCore-only tests, the
#                             fuzz corpus replay, and the Windows flavour of the Qt-free
#                             layer under Wine)
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-run}"

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-webengine-dev qt6-multimedia-dev qt6-websockets-dev qt6-image-formats-plugins libgl-dev libcurl4-openssl-dev
  libx11-dev libxtst-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
  fonts-wqy-zenhei xdg-utils haxe openbox
  g++-mingw-w64-x86-64-posix wine wine64 locales
  xvfb xauth x11-utils xdotool pulseaudio trayer imagemagick desktop-file-utils appstream dpkg-dev file python3 lintian
  qt6-wayland qt6-translations-l10n weston dbus haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils
)
# Node.js and npm install the pinned Flash player emulator (third_party/ruffle); a machine that
# already has an npm (for example from another Node.js distribution) keeps it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The pinned Flash Player emulator (see third_party/ruffle/package-lock.json).
install_flash_player() {
  [ -f third_party/ruffle/node_modules/@ruffle-rs/ruffle/ruffle.js ] && return 0
  (cd third_party/ruffle && npm ci --ignore-scripts --no-audit --no-fund)
}

# The page scripts' pinned linter (tests/web/scripts/package-lock.json), for the tests only.
install_script_linter() {
  [ -f tests/web/scripts/node_modules/eslint/bin/eslint.js ] && return 0
  (cd tests/web/scripts && npm ci --ignore-scripts --no-audit --no-fund)
}

jobs=$(nproc)
# Every test program leaves a gtest report in <build>/test-reports; a skip
# that tests/allowed_skips.txt does not list fails the test command.
fresh_reports() { rm -rf "$1/test-reports" && mkdir -p "$1/test-reports"; }
check_skips() { python3 tests/check_skips.py "$1" "$1/test-reports"; }
build_plain() {
  install_flash_player
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_WERROR="${werror:-OFF}" \
    -DMORVANE_REQUIRE_TEST_TOOLS="${require_tools:-OFF}" >/dev/null
  cmake --build build -j "$jobs"
}

install_packages
case "$mode" in
  run)
    build_plain
    exec ./build/morvane
    ;;
  test)
    # The tests build with warnings as errors; a Release build of the program must succeed too.
    werror=ON
    require_tools=ON
    install_script_linter
    build_plain
    export QTWEBENGINE_DISABLE_SANDBOX=1
    fresh_reports build
    GTEST_OUTPUT="xml:$PWD/build/test-reports/" \
      xvfb-run -a -s "-screen 0 1600x1000x24" ctest --test-dir build --output-on-failure -j 2
    check_skips build
    # Qt-free and QtCore-only code again under AddressSanitizer + UndefinedBehaviorSanitizer.
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BENCH=OFF >/dev/null
    cmake --build build-release -j "$jobs" --target morvane
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_GUI=OFF -DMORVANE_SANITIZE=ON -DMORVANE_WERROR=ON >/dev/null
    cmake --build build-asan -j "$jobs"
    fresh_reports build-asan
    GTEST_OUTPUT="xml:$PWD/build-asan/test-reports/" ctest --test-dir build-asan --output-on-failure -j 2
    check_skips build-asan
    # The fuzzers replay their committed corpora.
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_GUI=OFF -DMORVANE_FUZZ=ON -DMORVANE_WERROR=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build build-fuzz -j "$jobs"
    bench/fuzz/run.sh build-fuzz --replay
    # The Qt-free layer for Windows: cross-built with mingw-w64, its tests run under Wine in a
    # prefix made anew under build-win (never the user's), against this machine's GBK tables.
    cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DMORVANE_WERROR=ON \
      -DMORVANE_HOST_GBK_TABLE_DUMP="$PWD/build/tests/platform/gbk_table_dump" >/dev/null
    cmake --build build-win -j "$jobs"
    rm -rf build-win/wine-prefix
    fresh_reports build-win
    # The programs run under Wine, which shows this machine's / as drive Z:.
    GTEST_OUTPUT="xml:Z:$(printf '%s' "$PWD/build-win/test-reports/" | tr / '\\\\')" ctest --test-dir build-win --output-on-failure
    ctest --test-dir build-win -N -R '^portable_gbk_tables_test$' | grep -q 'Total Tests: 1' ||
      { echo "the GBK table comparison is not among the Windows flavour's tests" >&2; exit 1; }
    check_skips build-win
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
