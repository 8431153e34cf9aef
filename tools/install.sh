#!/usr/bin/env bash
# Installs what the simulator needs on Debian 12, builds the flight library
# once into a cache outside the checkout, then configures and builds the project:
# the targets named as arguments, or all of it (tests and benchmarks too).
# Safe to run again: every step is skipped when its result is already there.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${CRV44_BUILD_DIR:-$top/build}
cache=${CRV44_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/crv44}
jsbsim_version=1.3.3
jsbsim_root=$cache/jsbsim-$jsbsim_version

packages=(
  cmake g++ make pkg-config python3 python3-pip
  libcoin-dev qt6-base-dev libopenal-dev libgtest-dev
  libegl-dev libgl1-mesa-dri libegl-mesa0 libgl-dev
  fonts-dejavu-core libxkbcommon-dev libxcb1-dev
  xvfb xauth
  clang libclang-rt-14-dev
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# The flight library: its published source package, built with its own CMake.
if [ ! -f "$jsbsim_root/prefix/lib/libJSBSim.a" ] || [ ! -f "$jsbsim_root/data/aircraft/c172p/c172p.xml" ]; then
  echo "Building JSBSim $jsbsim_version into $jsbsim_root"
  rm -rf "$jsbsim_root"
  mkdir -p "$jsbsim_root/src"
  python3 -m pip download --no-deps --no-binary jsbsim "jsbsim==$jsbsim_version" -d "$jsbsim_root/src" -q
  tar xzf "$jsbsim_root/src/jsbsim-$jsbsim_version.tar.gz" -C "$jsbsim_root/src"
  srcdir=$jsbsim_root/src/jsbsim-$jsbsim_version
  cmake -S "$srcdir" -B "$jsbsim_root/build" -DSKBUILD=ON -DBUILD_PYTHON_MODULE=OFF \
        -DBUILD_DOCS=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON > "$jsbsim_root/configure.log"
  cmake --build "$jsbsim_root/build" -j "$(nproc)" > "$jsbsim_root/build.log"
  cmake --install "$jsbsim_root/build" --prefix "$jsbsim_root/prefix" > "$jsbsim_root/install.log"
  mkdir -p "$jsbsim_root/data/aircraft/c172p" "$jsbsim_root/data/engine"
  cp "$srcdir/aircraft/c172p/c172p.xml" "$jsbsim_root/data/aircraft/c172p/"
  cp "$srcdir/engine/eng_io320.xml" "$srcdir/engine/prop_75in2f.xml" "$jsbsim_root/data/engine/"
  rm -rf "$jsbsim_root/build" "$srcdir"
fi

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJSBSIM_ROOT="$jsbsim_root" > /dev/null
cmake --build "$build" -j "${CRV44_JOBS:-$(nproc)}" ${1:+--target "$@"}
