#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# only when one is missing (apt-get update runs only then).
set -euo pipefail
packages=(
  cmake g++ make binutils pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpugixml-dev rapidjson-dev libssl-dev libxml2-dev
  libxml2-utils libtiff-tools qpdf poppler-utils python3 python3-pil
  procps coreutils
  libedit-dev lsof
  libcurl4-openssl-dev
  libtiff-dev libjpeg-dev
  file
  libbz2-dev
  inotify-tools
  strace util-linux
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
