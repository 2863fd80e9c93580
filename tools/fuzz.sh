#!/usr/bin/env bash
# Runs every libFuzzer program of a build folder for a short time, each on a
# scratch copy of its seed corpus (the committed corpus is not changed).
#   tools/fuzz.sh <build-dir> [seconds-per-target]
# Longer runs take the usual flags, fork mode included (-fork=1
# -ignore_crashes=1).  fuzz_serviceholds runs each input in a fresh process
# of its own program (started, never forked from the fuzzing process, so
# fork mode and -timeout are safe); its DeviceEvent steps load the
# device-event stand-in beside the program: when only that target is built,
# build the devnotify target with it.
set -euo pipefail
dir=$(cd "$1" && pwd)
seconds=${2:-60}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The targets' private folders go into the scratch folder too.
export TMPDIR="$work"
status=0
for f in "$dir"/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f"); corpus=${name#fuzz_}
  mkdir -p "$work/$corpus"
  cp -r "$src/tests/fuzz/corpus/$corpus/." "$work/$corpus/" 2>/dev/null || true
  echo "== $name for ${seconds}s"
  (cd "$work" && "$f" -max_total_time="$seconds" -print_final_stats=1 "$work/$corpus") || status=1
done
exit $status
