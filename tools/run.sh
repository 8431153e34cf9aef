#!/usr/bin/env bash
# Installs what is needed, builds the simulator and its data archive (not the
# tests or benchmarks: tools/test.sh builds those), and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install.sh" crv44 crv44_archive_file
exec "${CRV44_BUILD_DIR:-$top/build}/crv44"
