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
