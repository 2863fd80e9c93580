#!/usr/bin/env bash
# The demo: the stand-in host drives the library end to end; everything it
# produces goes under demo-out/.
set -euo pipefail
build=$1
root=$(pwd)/demo-out
rm -rf "$root"
mkdir -p "$root/tasks"
host="$build/drvhost"
lib="$(cd "$build" && pwd)/libdrv.so"

cat > "$root/tasks/osxml.xml" <<XML
<arguments><uniquename>demo</uniquename><entity>application</entity><loglevel>1</loglevel><logfile>$root/log/demo.log</logfile></arguments>
XML
mkdir -p "$root/log"

echo "== platform services: start, publish the arguments, stop"
VSQ_SHGETFOLDERPATH="$root" "$host" "$lib" osxml "$root/tasks/osxml.xml" start args stop args
echo
echo "== the debug log went to $root/log/demo.log:"
head -n 20 "$root/log/demo.log" 2>/dev/null || echo "(no log lines)"
