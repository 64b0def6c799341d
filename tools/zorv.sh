#!/usr/bin/env bash
# Set-up, build, run and test ZORV on a Debian 12 machine (as root).
#
#   tools/zorv.sh run        install what is missing, build, start the viewer
#   tools/zorv.sh test       install what is missing, build, run every test
#   tools/zorv.sh build      build the main tree only
#   tools/zorv.sh testdata   prepare the test data in .testdata/
#   tools/zorv.sh bench      install the peers and build the benchmark programs
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${ZORV_BUILD_DIR:-$ROOT/build}
JOBS=${ZORV_JOBS:-$(nproc)}
export ZORV_TESTDATA_DIR=${ZORV_TESTDATA_DIR:-$ROOT/.testdata}
export DEBIAN_FRONTEND=noninteractive

stage() {
    local name=$1; shift
    local start=$SECONDS
    echo "== $name"
    "$@"
    echo "== $name took $((SECONDS - start)) s"
}

# Installs the packages of the given lists that are not installed yet; quiet
# and without touching apt when nothing is missing.
install_packages() {
    local missing=()
    local pkg
    for pkg in $(grep -hv '^#' "$@" | tr -s ' \n' '\n'); do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # A machine may already have node and npm from elsewhere; keep those.
    if command -v npm >/dev/null 2>&1; then
        local kept=()
        for pkg in "${missing[@]}"; do
            case $pkg in nodejs|npm) ;; *) kept+=("$pkg") ;; esac
        done
        missing=("${kept[@]}")
        [ ${#missing[@]} -eq 0 ] && return 0
    fi
    echo "installing: ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

configure_and_build() {
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZORV_TESTDATA_DIR="$ZORV_TESTDATA_DIR" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

xrun() {
    if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1920x1200x24" "$@"
    fi
}

run_ctest() {
    local dir=$1; shift
    ctest --test-dir "$dir" -j "$JOBS" --output-on-failure "$@"
}

# A test program that reaches the X server while many others connect can be
# refused, and Qt then aborts before any test runs; only such a test gets one
# more try. Any other failure stands, so that a test failing only sometimes is
# seen.
run_gl_ctest() {
    local dir=$1 refused
    if xrun ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --no-tests=error; then
        return 0
    fi
    refused=$(/usr/bin/python3 "$ROOT/tools/refused_gl_tests.py" "$dir") || return 1
    echo "The X server refused tests $refused before they ran: one more try."
    xrun ctest --test-dir "$dir" -j "$JOBS" --output-on-failure -I "0,0,0,$refused"
}

testdata() {
    bash "$ROOT/tests/fixtures/prepare.sh" "$ZORV_TESTDATA_DIR"
}

cmd_build() {
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt "$ROOT"/tools/packages-test.txt
    stage "build" configure_and_build "$BUILD"
}

cmd_run() {
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt
    stage "build" configure_and_build "$BUILD" -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=OFF
    if [ -x "$BUILD/gui/zorv" ]; then
        export QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION:-xcb_glx}
        if [ -n "${DISPLAY:-}" ]; then
            "$BUILD/gui/zorv" "$@"
        else
            xvfb-run -a -s "-screen 0 1920x1200x24" "$BUILD/gui/zorv" "$@"
        fi
    else
        echo "The viewer program is not built yet; the libraries are."
    fi
}

cmd_test() {
    local total=$SECONDS
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt "$ROOT"/tools/packages-test.txt
    stage "test data" testdata
    stage "build" configure_and_build "$BUILD"
    stage "tests" run_gl_ctest "$BUILD"
    # The GL-free libraries again, with the address and undefined-behaviour
    # sanitizers, and the threaded code with the thread sanitizer.
    stage "build asan" configure_and_build "$BUILD-asan" -DZORV_WITH_GUI=OFF -DZORV_BUILD_BENCH=OFF \
        -DZORV_SANITIZE=address,undefined
    stage "tests asan" run_ctest "$BUILD-asan"
    stage "build tsan" configure_and_build "$BUILD-tsan" -DZORV_WITH_GUI=OFF -DZORV_BUILD_BENCH=OFF \
        -DZORV_SANITIZE=thread
    stage "tests tsan" run_tsan
    stage "build fuzz" build_fuzzers "$BUILD-fuzz"
    stage "fuzz" run_fuzzers "$BUILD-fuzz"
    echo "== all stages took $((SECONDS - total)) s"
}

run_tsan() {
    # Only the tests labelled "threads" exercise threads; the rest gain nothing.
    if ctest --test-dir "$BUILD-tsan" -N -L threads | grep -q 'Total Tests: [1-9]'; then
        run_ctest "$BUILD-tsan" -L threads
    else
        echo "no threaded tests yet"
    fi
}

# The fuzz drivers registered with zorv_add_fuzzer, built with clang's
# libFuzzer and the address and undefined-behaviour sanitizers. Only the
# drivers and what they link are built.
build_fuzzers() {
    local dir=$1
    CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZORV_TESTDATA_DIR="$ZORV_TESTDATA_DIR" -DZORV_BUILD_BENCH=OFF \
        -DZORV_FUZZ=ON -DZORV_SANITIZE=address,undefined >/dev/null
    cmake --build "$dir" -j "$JOBS" --target zorv_fuzzers
}

# Runs every fuzzer of <dir>/fuzzers.txt for its budget (ZORV_FUZZ_SECONDS
# overrides every budget), one after the other, from its seeds and committed
# findings. A finding (crash, sanitizer report, hang, leak, running out of
# memory) is copied into the fuzzer's regression folder, to be committed with
# its fix, and fails the stage.
run_fuzzers() {
    local dir=$1 failed=0
    local name binary seconds runs maxlen regressions seeds
    while IFS=$'\t' read -r name binary seconds runs maxlen regressions seeds; do
        [ -n "$name" ] || continue
        seconds=${ZORV_FUZZ_SECONDS:-$seconds}
        local work=$dir/fuzz/work/$name
        # A fixed seed and an empty corpus keep runs close to one sequence of
        # inputs (the loader's threads still make coverage vary a little); a
        # slower machine runs a prefix of it within the same budget.
        rm -rf "$work/corpus" "$work/seeds" "$work/findings"
        mkdir -p "$work/corpus" "$work/seeds" "$work/findings"
        local seed
        IFS=';' read -ra seeds <<<"$seeds"
        for seed in "${seeds[@]}"; do
            [ -e "$seed" ] || { echo "$name: seed $seed missing"; continue; }
            find -L "$seed" -type f -size -"$((maxlen + 1))"c -exec cp -t "$work/seeds" {} + 2>/dev/null || true
        done
        local inputs=("$work/corpus" "$work/seeds")
        [ -n "$regressions" ] && [ -d "$regressions" ] && inputs+=("$regressions")
        echo "$name: $seconds s from $(ls "$work/seeds" | wc -l) seed files"
        if ! (cd "$work" && LSAN_OPTIONS=suppressions=$ROOT/cmake/ZorvLeakSuppressions.txt "$binary" -seed="${ZORV_FUZZ_SEED:-1}" -max_total_time="$seconds" -runs="$runs" -max_len="$maxlen" -timeout=20 \
                -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" \
                "${inputs[@]}" >"$work/log" 2>&1); then
            failed=1
            tail -n 60 "$work/log"
            local finding
            for finding in "$work"/findings/{crash,timeout,oom,leak}-*; do
                [ -f "$finding" ] || continue
                if [ -n "$regressions" ]; then
                    mkdir -p "$regressions"
                    cp "$finding" "$regressions/"
                    echo "$name: finding kept as $regressions/$(basename "$finding")"
                else
                    echo "$name: finding in $finding"
                fi
            done
        else
            grep -E '^stat::number_of_executed_units|^Done' "$work/log" | sed "s/^/$name: /"
        fi
    done <"$dir/fuzzers.txt"
    return $failed
}

cmd_bench() {
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt "$ROOT"/tools/packages-test.txt \
        "$ROOT"/tools/packages-bench.txt
    stage "test data" testdata
    stage "build" configure_and_build "$BUILD"
}

case ${1:-run} in
    run) shift || true; cmd_run "$@" ;;
    test) cmd_test ;;
    build) cmd_build ;;
    testdata) stage "test data" testdata ;;
    bench) cmd_bench ;;
    *) echo "usage: $0 run|test|build|testdata|bench" >&2; exit 2 ;;
esac
