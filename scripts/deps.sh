#!/bin/sh
# Installs the Debian 12 packages the build needs (as root), or prints the
# command to run when not root. "deps.sh fuzz" adds clang and its runtime
# for the fuzz targets (libFuzzer and the sanitizers).
set -e
pkgs="build-essential cmake pkg-config nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev\
  qtbase5-dev qttools5-dev-tools qttools5-dev qttranslations5-l10n libqwt-qt5-dev xvfb xauth"
[ "$1" = fuzz ] && pkgs="$pkgs clang-14 libclang-rt-14-dev"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "Missing packages:$missing" >&2
  echo "Install them with:  sudo apt-get install -y$missing" >&2
  exit 1
fi
