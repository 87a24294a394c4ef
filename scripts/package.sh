#!/usr/bin/env bash
# Builds the Debian package of the program, tabel_<version>_amd64.deb, into the top folder of
# the tree and prints its path. The version is the build stamp the program carries (the one its
# version check compares), read from the built program. Installs what the build needs when it
# is missing; builds in build-package/ with Debian's hardening flags, tests left out.
# TABEL_JOBS sets the build's parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
          libpq-dev libxlsxwriter-dev dpkg-dev file mold)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
fi

BUILD=build-package
# Debian's compiler and linker flags (stack protector, fortify, read-only relocations, bind
# now); CMake reads CXXFLAGS and LDFLAGS when it first configures a build folder
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS ${CPPFLAGS//-Wdate-time/}" CFLAGS="$CFLAGS ${CPPFLAGS//-Wdate-time/}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABEL_TESTS=OFF \
  -DTABEL_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >&2
cmake --build "$BUILD" -j"${TABEL_JOBS:-$(nproc)}" --target tabel >&2
rm -f "$BUILD"/tabel_*.deb
(cd "$BUILD" && cpack -G DEB >&2)
deb=$(ls "$BUILD"/tabel_*_amd64.deb)
rm -f tabel_*_amd64.deb
cp "$deb" .
echo "$PWD/$(basename "$deb")"
