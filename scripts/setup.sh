#!/usr/bin/env bash
# Installs what is missing (Debian packages) and builds the program into build/.
# Usage: scripts/setup.sh [extra cmake options]
# TABEL_BUILD_TARGET names the one target to build (default: everything configured).
set -euo pipefail
cd "$(dirname "$0")/.."

# qt6-charts-dev's CMake files need libqt6opengl6-dev, which that package does not pull in
PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libpq-dev
          libxlsxwriter-dev qt6-translations-l10n fonts-liberation2 postgresql
          postgresql-client poppler-utils unzip libbenchmark-dev xdg-utils pgbouncer mold)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)" --target "${TABEL_BUILD_TARGET:-all}"
