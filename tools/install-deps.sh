#!/bin/sh
# Installs the Debian packages the build and the tests need, when any is missing, and those
# named as arguments.
# Quiet when everything is present. Runs as root, or through sudo.
set -eu

packages="
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpng-dev libfreetype-dev
  libxcb1-dev libxcb-shm0-dev libxcb-cursor-dev libxkbcommon-x11-dev
  libxcb-xtest0-dev xvfb xkb-data x11-xkb-utils
  libsndfile1-dev python3-fonttools binutils
"
# Packages a developer target needs beyond these, given as arguments (make format: clang-format).
packages="$packages $*"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  echo "install-deps: missing packages:$missing (run as root or install sudo)" >&2
  exit 1
fi

echo "install-deps: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q >/dev/null
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing >/dev/null
