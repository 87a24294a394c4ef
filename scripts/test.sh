#!/usr/bin/env bash
# Installs and builds what is missing, makes sure the local PostgreSQL runs and runs every test,
# then the write stress and the windows' tests through a connection pooler (scripts/pooler.sh),
# then builds the Debian package and checks it installed (scripts/package_check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh -DTABEL_TESTS=ON -DTABEL_BENCH=ON
bash scripts/pg.sh
export QT_QPA_PLATFORM=offscreen
# most tests wait on the server rather than the processor: twice as many at once as cores
ctest --test-dir build --output-on-failure -j"$(( $(nproc) * 2 ))"
bash scripts/pooler.sh
# the Debian package built, checked by lintian, installed here and run as a clerk's computer runs it
bash scripts/package_check.sh
