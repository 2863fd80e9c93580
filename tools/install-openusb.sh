#!/bin/bash
# Installs the OpenUSB stand-in where the device-access layer loads it,
# /usr/local/lib/libopenusb.so.  It never replaces a file that is not ours
# (ours carry the text "drv-openusb-standin"), here or in /usr/local/lib64,
# which the layer tries first.
# Exit: 0 installed or already current, 2 not root, 3 a foreign library is
# in the way, 4 no stand-in built.
set -u
src="${1:?usage: install-openusb.sh BUILT-LIBRARY}"
marker="drv-openusb-standin"
target=/usr/local/lib/libopenusb.so
[ -f "$src" ] || { echo "install-openusb: $src is not built" >&2; exit 4; }
[ "$(id -u)" = 0 ] || { echo "install-openusb: needs root to write $target" >&2; exit 2; }
for existing in /usr/local/lib64/libopenusb.so "$target"; do
  if [ -e "$existing" ] && ! grep -qa "$marker" "$existing"; then
    echo "install-openusb: $existing is not our stand-in; left alone" >&2
    exit 3
  fi
done
cmp -s "$src" "$target" && exit 0
mkdir -p /usr/local/lib
tmp=$(mktemp /usr/local/lib/.libopenusb.XXXXXX) || exit 1
cp "$src" "$tmp" && chmod 0755 "$tmp" && mv -f "$tmp" "$target" || { rm -f "$tmp"; exit 1; }
echo "install-openusb: installed $target"
