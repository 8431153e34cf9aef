#!/usr/bin/env bash
# Installs what is needed, builds, and starts the simulator.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install.sh"
exec "${CRV44_BUILD_DIR:-$top/build}/crv44"
