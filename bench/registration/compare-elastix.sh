#!/usr/bin/env bash
# The full-size registration pairs made from ch2 (ch2_pair.py) registered by
# zorv-register and by Debian's elastix (rigid, Mattes mutual information,
# elastix-rigid.txt), side by side: whole-process times by /usr/bin/time,
# the two programs taking turns after a warm-up each, RUNS runs each; the
# median of each and the median of the ratios run by run; then the error of
# each result against the known motion over the head.
#
#   bench/registration/compare-elastix.sh [BUILD_DIR [PAIR ...]]
#
# Every pair of ch2_pair.py when none is named. Needs the prepared test data
# (tools/zorv.sh bench); each pair is generated into
# BUILD_DIR/bench-data/PAIR on first use.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
shift || true
DATA=${ZORV_TESTDATA_DIR:-$ROOT/.testdata}
RUNS=${RUNS:-5}
PYTHON=/usr/bin/python3
if [ $# -gt 0 ]; then
    pairs=("$@")
else
    mapfile -t pairs < <("$PYTHON" "$HERE/ch2_pair.py" names)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

seconds() { /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1; cat "$work/time"; }

for pair in "${pairs[@]}"; do
    dir=$BUILD/bench-data/$pair
    "$PYTHON" "$HERE/ch2_pair.py" prepare "$DATA/ch2" "$dir" "$pair"
    rm -rf elastix && mkdir elastix
    zorv="$BUILD/bench/zorv-register $DATA/ch2/axial $dir/floating"
    elastix="elastix -f $dir/reference.mhd -m $dir/floating.mhd -p $HERE/elastix-rigid.txt -out $work/elastix -threads 8"

    # Taking turns, so that a change in the machine's load between runs
    # weighs on both alike; one warm-up run each is not counted.
    seconds $zorv >/dev/null
    seconds $elastix >/dev/null
    : >zorv.times
    : >elastix.times
    for _ in $(seq "$RUNS"); do
        seconds $zorv >>zorv.times
        seconds $elastix >>elastix.times
    done
    echo "== $pair (load $(cut -d' ' -f1-3 /proc/loadavg))"
    "$PYTHON" - zorv.times elastix.times <<'PY'
import statistics, sys
runs = [[float(line) for line in open(path)] for path in sys.argv[1:]]
for name, times in zip(("zorv-register", "elastix"), runs):
    print("%-14s median %.2f s over %d runs (%.2f to %.2f)" % (name, statistics.median(times), len(times),
                                                              min(times), max(times)))
print("ratio          median %.2f run by run" % statistics.median(a / b for a, b in zip(*runs)))
PY
    line=$($zorv | tail -1)
    echo "zorv-register: $("$PYTHON" "$HERE/ch2_pair.py" zorv "$dir" "$line") (${line%% fwd*})"
    $elastix >/dev/null
    echo "elastix:       $("$PYTHON" "$HERE/ch2_pair.py" elastix "$dir" elastix/TransformParameters.0.txt)"
done
