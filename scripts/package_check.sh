#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as a department's computer
# gets it: lintian finds no error; its dependencies name no development package and resolve
# from the system's archives; apt-get installs it; the installed program prints the package's
# version, makes a database with --setup-database and writes the T-13 form as a PDF from it
# without a display.
#
# By default it installs the package on this machine. With TABEL_CHROOT=DIR it installs it
# instead into a fresh Debian system made there by debootstrap (TABEL_SUITE, default bookworm),
# which has none of the build's packages; the programs in it reach the server of this machine
# on 127.0.0.1. Needs root (or sudo) and a PostgreSQL server (scripts/pg.sh starts one).
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export PGPASSWORD=vumbexl

fail() { echo "package_check: $*" >&2; exit 1; }

for p in lintian debootstrap poppler-utils postgresql-client; do
  [ "$p" = debootstrap ] && [ -z "${TABEL_CHROOT:-}" ] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "$p" >&2
done

deb=$(bash scripts/package.sh)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $deb (version $version)"

echo "lintian:"
lintian --fail-on error "$deb" || fail "lintian found errors"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
if grep -Eq -- '-dev( |,|$)' <<<"$depends"; then fail "a development package among the dependencies"; fi

bash scripts/pg.sh
db=tabel_package_check
psql -h 127.0.0.1 -U sys -d postgres -qX -v ON_ERROR_STOP=1 \
  -c "drop database if exists $db with (force)" \
  -c "create database $db template template0 encoding 'UTF8' lc_collate 'C.UTF-8' lc_ctype 'C.UTF-8'"
out=$(mktemp -d)
trap 'rm -rf "$out"; psql -h 127.0.0.1 -U sys -d postgres -qX -c "drop database if exists '$db' with (force)" >/dev/null 2>&1 || true' EXIT

if [ -n "${TABEL_CHROOT:-}" ]; then
  root=$TABEL_CHROOT
  if [ ! -x "$root/usr/bin/apt-get" ]; then
    $SUDO debootstrap --variant=minbase "${TABEL_SUITE:-bookworm}" "$root" >&2
  fi
  $SUDO cp "$deb" "$root/tmp/"
  $SUDO cp /etc/resolv.conf "$root/etc/resolv.conf"
  $SUDO chroot "$root" apt-get update -q >&2
  # the package's own dependencies only, as a clerk's computer gets them
  $SUDO chroot "$root" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q "/tmp/$(basename "$deb")" >&2
  if $SUDO chroot "$root" dpkg-query -W -f='${Package}\n' | grep -E -- '-dev$'; then
    fail "a development package was installed with the package"
  fi
  run() { $SUDO chroot "$root" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=/tmp \
            PGPASSWORD=vumbexl /usr/bin/tabel "$@"; }
  pdf_in_root=/tmp/t13-check.pdf
  pdf=$root$pdf_in_root
else
  # the dependencies resolve from the archives before anything is installed
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install --simulate -q "$deb" >/dev/null ||
    fail "the package's dependencies do not resolve"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --reinstall "$deb" >&2
  run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/tabel "$@"; }
  pdf_in_root=$out/t13-check.pdf
  pdf=$pdf_in_root
fi

printed=$(run --version)
echo "tabel --version: $printed"
grep -q "^Табель $version " <<<"$printed" || fail "the installed program is not version $version"
run --setup-database "$db" 127.0.0.1
again=$(run --setup-database "$db" 127.0.0.1)
grep -q "ничего не изменено" <<<"$again" || fail "a second --setup-database changed something"
psql -h 127.0.0.1 -U sys -d "$db" -qX -v ON_ERROR_STOP=1 -f tests/fixtures/department.sql >/dev/null
run --t13 2024-03 "$pdf_in_root" "$db" 127.0.0.1
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "${pages:-0}" -ge 1 ] || fail "the T-13 form was not written"
pdftotext "$pdf" - | grep -q "Т-13" || fail "the PDF does not hold the T-13 form"
echo "package_check: $deb installed and works (T-13 PDF of $pages page(s))"
