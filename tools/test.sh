#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (headless: Qt's
# offscreen platform, OpenAL's null device; the tests that need a window
# system start an Xvfb of their own), then each fuzz target for a few
# seconds (CRV44_FUZZ_SECONDS).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install.sh"
ctest --test-dir "${CRV44_BUILD_DIR:-$top/build}" --output-on-failure -j "${CRV44_JOBS:-$(nproc)}"
"$top/tools/fuzz.sh" "${CRV44_FUZZ_SECONDS:-5}"
