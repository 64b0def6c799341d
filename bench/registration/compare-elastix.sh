#!/usr/bin/env bash
# The full-size ch2 pair registered by zorv-register and by Debian's elastix
# (rigid, Mattes mutual information, elastix-rigid.txt), side by side:
# whole-process times by /usr/bin/time (median of RUNS runs each, taking
# turns, after a warm-up) and
# the error of each result against the known motion over the head.
#
#   bench/registration/compare-elastix.sh [BUILD_DIR]
#
# Needs the prepared test data (tools/zorv.sh bench); the pair
# itself is generated into BUILD_DIR/bench-data/ch2-pair on first use.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
DATA=${ZORV_TESTDATA_DIR:-$ROOT/.testdata}
PAIR=$BUILD/bench-data/ch2-pair
RUNS=${RUNS:-5}
PYTHON=/usr/bin/python3

stamp=$(cat "$HERE/ch2_pair.py" "$DATA/ch2/stamp" | sha256sum | cut -d' ' -f1)
if [ ! -f "$PAIR/stamp" ] || [ "$(cat "$PAIR/stamp")" != "$stamp" ]; then
    rm -rf "$PAIR"
    "$PYTHON" "$HERE/ch2_pair.py" make "$DATA/ch2" "$PAIR"
    echo "$stamp" >"$PAIR/stamp"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir elastix
zorv="$BUILD/bench/zorv-register $DATA/ch2/axial $PAIR/floating"
elastix="elastix -f $PAIR/reference.mhd -m $PAIR/floating.mhd -p $HERE/elastix-rigid.txt -out $work/elastix -threads 8"

# The two programs take turns, so that a change in the machine's load
# between runs weighs on both alike; one warm-up run each is not counted.
seconds() { /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1; cat "$work/time"; }
seconds $zorv >/dev/null
seconds $elastix >/dev/null
for _ in $(seq "$RUNS"); do
    seconds $zorv >>zorv.times
    seconds $elastix >>elastix.times
done
"$PYTHON" - zorv.times elastix.times <<'PY'
import statistics, sys
for name, path in zip(("zorv-register", "elastix"), sys.argv[1:]):
    times = [float(line) for line in open(path)]
    print("%-14s median %.2f s over %d runs (%.2f to %.2f)" % (name, statistics.median(times), len(times),
                                                              min(times), max(times)))
PY

line=$($zorv | tail -1)
echo "$line"
echo "zorv-register: $("$PYTHON" "$HERE/ch2_pair.py" zorv "$PAIR" "$line")"
$elastix >/dev/null
echo "elastix:       $("$PYTHON" "$HERE/ch2_pair.py" elastix "$PAIR" elastix/TransformParameters.0.txt)"
