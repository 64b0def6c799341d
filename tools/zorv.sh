#!/usr/bin/env bash
# Set-up, build, run and test ZORV on a Debian 12 machine (as root).
#
#   tools/zorv.sh run        install what is missing, build, start the viewer
#   tools/zorv.sh test       install what is missing, build, run every test
#   tools/zorv.sh test --stage NAME
#                            run one stage of the tests alone, e.g.
#                            --stage "tests asan"; the stages before it
#                            must have run (the names are those printed)
#   tools/zorv.sh build      build the main tree only
#   tools/zorv.sh configure COMMAND
#                            configure the main tree as COMMAND (run, test,
#                            build or bench) does, without building
#   tools/zorv.sh testdata   prepare the test data in .testdata/
#   tools/zorv.sh bench [NAME...]
#                            install the peers, build the benchmark programs,
#                            run them (or the sections named) and write their
#                            figures into <build>/bench/figures.md
#   tools/zorv.sh fuzz [SECONDS] [SEED...]
#                            search with every fuzz driver for SECONDS (each
#                            driver's own budget by default), one process per
#                            SEED (1 to ZORV_JOBS by default)
#
# Every command sets each option of the tree it builds, so the commands
# work in any order on one build folder (ZORV_BUILD_DIR, build/ by default;
# the test trees are that folder's name with -asan, -tsan and -fuzz).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${ZORV_BUILD_DIR:-$ROOT/build}
JOBS=${ZORV_JOBS:-$(nproc)}
export ZORV_TESTDATA_DIR=${ZORV_TESTDATA_DIR:-$ROOT/.testdata}
export DEBIAN_FRONTEND=noninteractive

# The one stage `test --stage NAME` runs; empty for all of them.
ONLY_STAGE=

# The table of figures the stages add a row to (set by the test command),
# and what a stage adds to its row.
FIGURES=
STAGE_NOTE=

# The stage that runs: its name, its start and the load then.
STAGE_NAME=
STAGE_START=
STAGE_LOAD=

stage() {
    local name=$1; shift
    [ -z "$ONLY_STAGE" ] || [ "$ONLY_STAGE" = "$name" ] || return 0
    STAGE_NAME=$name STAGE_START=$SECONDS STAGE_LOAD=$(one_minute_load) STAGE_NOTE=
    echo "== $name"
    "$@"
    echo "== $name took $((SECONDS - STAGE_START)) s"
    add_figures_row
    STAGE_NAME=
}

add_figures_row() {
    [ -z "$FIGURES" ] ||
        echo "| $STAGE_NAME | $((SECONDS - STAGE_START)) | $STAGE_LOAD | $(one_minute_load) | $STAGE_NOTE |" >>"$FIGURES"
}

# What the script leaves when it ends, however it ends: the background
# builds stopped, the row of a stage that failed and the lines below the
# table.
on_exit() {
    stop_tree_builds
    if [ -n "$STAGE_NAME" ]; then
        STAGE_NOTE="failed${STAGE_NOTE:+; $STAGE_NOTE}"
        add_figures_row
    fi
    [ -z "$FIGURES" ] || end_figures
}
trap on_exit EXIT

one_minute_load() {
    cut -d' ' -f1 /proc/loadavg
}

# The commit the tree is at, and whether the files differ from it.
commit_of_tree() {
    local commit
    commit=$(git -C "$ROOT" rev-parse --short=12 HEAD 2>/dev/null) || { echo "none (not a git checkout)"; return; }
    if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
        commit="$commit, with uncommitted changes"
    fi
    echo "$commit"
}

# Starts <file>, a table of the stages' times, with what the figures depend
# on: the commit, the cores the command may use and the machine's load.
begin_figures() {
    FIGURES=$1
    mkdir -p "$(dirname "$FIGURES")"
    rm -f "$FIGURES.lines"
    cat >"$FIGURES" <<EOF
# bash tools/zorv.sh test${ONLY_STAGE:+ --stage \"$ONLY_STAGE\"}

Written by the command as it ran. Commit $(commit_of_tree); started $(date -u '+%Y-%m-%d %H:%M UTC');
$(nproc) of the machine's $(nproc --all) cores, $JOBS jobs at a time (ZORV_JOBS). The load is the
machine's 1-minute load average at the start and the end of each stage.

| stage | seconds | load at start | load at end | note |
|---|---:|---:|---:|---|
EOF
}

# Ends the table with the lines the stages gave for below it.
end_figures() {
    if [ -s "$FIGURES.lines" ]; then
        cat "$FIGURES.lines" >>"$FIGURES"
    fi
    rm -f "$FIGURES.lines"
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

# Configures <dir>; the options given after it are every option the tree
# depends on, since a cached value of an earlier configure would stay.
# Every tree is optimised with line tables only (-g1): a backtrace or a
# sanitizer's report names files and lines, which is all that is read of
# them here, and the libraries compile faster than with the full debug
# information (a debugger session wants its own Debug tree).
# Each target's sources are compiled together, eight to a translation unit
# (CMake's unity builds): the headers they share, Qt's, gtest's and the
# project's, are then parsed and their templates instantiated once per
# eight sources, not once a source (in the ASan tree the sanitizers' code
# takes most of the time whatever the batch). The fuzz tree is built
# source by source all the same (cmake/ZorvCompiler.cmake).
configure() {
    local dir=$1; shift
    local flags="-O2 -g1 -DNDEBUG"
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_UNITY_BUILD=ON \
        -DZORV_TESTDATA_DIR="$ZORV_TESTDATA_DIR" "$@" >/dev/null
}

# Every tree is built by clang: it compiles the project, Qt's headers and
# gtest's, with their precompiled headers, in less processor time than
# gcc, and with the sanitizers in much less.
CLANG=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)

# The options of the main tree as <command> builds it: the viewer alone for
# `run`, everything else with its tests and benchmark programs, and with
# warnings as errors (those commands share the tree; a user's compiler may
# warn where the project's does not).
main_options() {
    local tests=ON
    [ "$1" = run ] && tests=OFF
    echo "${CLANG[@]}" -DZORV_WITH_GUI=ON -DZORV_BUILD_TESTS=$tests -DZORV_BUILD_BENCH=$tests -DZORV_FUZZ=OFF \
        -DZORV_SANITIZE= -DZORV_WARNINGS_AS_ERRORS=$tests
}

# The sanitizer trees hold the GL-free libraries and their tests.
sanitizer_options() {
    echo "${CLANG[@]}" -DZORV_WITH_GUI=OFF -DZORV_BUILD_TESTS=ON -DZORV_BUILD_BENCH=OFF -DZORV_FUZZ=OFF \
        -DZORV_SANITIZE="$1" -DZORV_WARNINGS_AS_ERRORS=ON
}

# configure_and_build <dir> [--target <target>] <options...>
configure_and_build() {
    local dir=$1; shift
    local target=()
    [ "${1:-}" = --target ] && { target=(--target "$2"); shift 2; }
    configure "$dir" "$@"
    cmake --build "$dir" -j "$JOBS" "${target[@]}"
}

build_main() {
    # shellcheck disable=SC2046
    configure_and_build "$BUILD" $(main_options "$1")
}

# The thread-sanitizer tree needs only the programs of the threaded tests.
build_sanitized() {
    local dir=$1 sanitizers=$2; shift 2
    # shellcheck disable=SC2046
    configure_and_build "$dir" "$@" $(sanitizer_options "$sanitizers")
}

# An X server resets when its last client leaves, and closes the
# connections that reach it meanwhile: a test program that connected as the
# one before it ended lost its display. Run with -noreset, it keeps serving
# until the command ends.
xrun() {
    if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$@"
    fi
}

# ctest keeps each tree's test times (Testing/Temporary/CTestCostData.txt)
# and starts the longest first. A fresh sanitizer tree, which has none,
# starts from the times the main tree's tests took (the same tests, slower
# alike under a sanitizer): otherwise it would start them in the order they
# are declared, and a long test declared late would run alone at the end.
# ctest then keeps the tree's own.
seed_test_costs() {
    local dir=$1
    local main=$BUILD/Testing/Temporary/CTestCostData.txt data=$dir/Testing/Temporary/CTestCostData.txt
    [ ! -e "$data" ] && [ -f "$main" ] || return 0
    mkdir -p "$(dirname "$data")"
    sed '/^---$/,$d' "$main" >"$data"
}

run_ctest() {
    local dir=$1; shift
    seed_test_costs "$dir"
    ctest --test-dir "$dir" -j "$JOBS" --output-on-failure "$@"
}

# The main tree keeps its own times; a fresh one runs its tests in the
# order they are declared, and the longest, the on-screen Register test,
# runs alone wherever it comes (RUN_SERIAL).
run_gl_ctest() {
    xrun ctest --test-dir "$1" -j "$JOBS" --output-on-failure --no-tests=error
}

testdata() {
    bash "$ROOT/tests/fixtures/prepare.sh" "$ZORV_TESTDATA_DIR"
}

cmd_build() {
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt "$ROOT"/tools/packages-test.txt
    stage "build" build_main build
}

cmd_run() {
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt
    stage "build" build_main run
    if [ -x "$BUILD/gui/viewer/zorv" ]; then
        export QT_XCB_GL_INTEGRATION=${QT_XCB_GL_INTEGRATION:-xcb_glx}
        if [ -n "${DISPLAY:-}" ]; then
            "$BUILD/gui/viewer/zorv" "$@"
        else
            xvfb-run -a -s "-screen 0 1920x1200x24" "$BUILD/gui/viewer/zorv" "$@"
        fi
    else
        echo "The viewer program is not built yet; the libraries are."
    fi
}

TEST_STAGES=("packages" "test data" "build" "tests" "build asan" "tests asan" "tests asan whole"
    "build fuzz" "fuzz" "build tsan" "tests tsan")

cmd_test() {
    if [ "${1:-}" = --stage ]; then
        ONLY_STAGE=${2:-}
        local known=0 name
        for name in "${TEST_STAGES[@]}"; do
            [ "$name" = "$ONLY_STAGE" ] && known=1
        done
        if [ $known = 0 ]; then
            echo "unknown stage '$ONLY_STAGE'; the stages are:" >&2
            printf '    %s\n' "${TEST_STAGES[@]}" >&2
            exit 2
        fi
    fi
    local total=$SECONDS
    begin_figures "$BUILD/test-figures${ONLY_STAGE:+-${ONLY_STAGE// /-}}.md"
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt "$ROOT"/tools/packages-test.txt
    # The builds read no test data: the background builds take what the
    # preparation of the data leaves of the cores, its writing among it.
    [ -n "$ONLY_STAGE" ] || start_tree_builds
    stage "test data" testdata
    stage "build" build_main test
    stage "tests" run_gl_ctest "$BUILD"
    # The GL-free libraries again, with the address and undefined-behaviour
    # sanitizers, and the threaded code with the thread sanitizer.
    stage "build asan" tree_build "build asan"
    stage "tests asan" run_ctest "$BUILD-asan" -LE whole
    stage "tests asan whole" run_whole_programs "$BUILD-asan"
    stage "build fuzz" tree_build "build fuzz"
    stage "fuzz" run_fuzzers "$BUILD-fuzz"
    stage "build tsan" tree_build "build tsan"
    stage "tests tsan" run_tsan
    if [ -z "$ONLY_STAGE" ]; then
        echo "== all stages took $((SECONDS - total)) s"
        echo "| all stages | $((SECONDS - total)) | | $(one_minute_load) | |" >>"$FIGURES"
    fi
    end_figures
    echo "The figures of this run: $FIGURES"
}

# The sanitizer and fuzz trees, each built by the stage of its name.
TREE_BUILDS=("build asan" "build fuzz" "build tsan")
build_tree() {
    case $1 in
        "build asan") build_sanitized "$BUILD-asan" address,undefined ;;
        "build tsan") build_sanitized "$BUILD-tsan" thread --target zorv_threads_tests ;;
        "build fuzz") build_fuzzers "$BUILD-fuzz" ;;
    esac
}

# The stages leave cores idle now and then: the main tree's build waits for
# its precompiled headers, code generators and links, the GL tests for
# frames, the X server and their timers, the last test programs and fuzz
# drivers run alone, and each fuzz driver and its helper take turns on one
# core. The three other trees are therefore built one after the other in
# the background from the start, at the idle priority (SCHED_IDLE), which
# takes a core only when no stage in front wants it: the stages keep the
# cores they ask for, and their tests the timing they would have without
# the builds, but for the caches the two share. A stage
# that needs a tree waits for its build and then shows its output; a build
# needs no stage's result. The background ends with the script, however it
# ends.
TREE_BUILDER=
TREE_LOGS=
start_tree_builds() {
    TREE_LOGS=$BUILD-tree-builds
    rm -rf "$TREE_LOGS"
    mkdir -p "$TREE_LOGS"
    # Started from a subshell, so that it is no job of this shell's (the
    # stages wait for their own jobs), in a process group of its own, so
    # that stopping it stops its compilers.
    TREE_BUILDER=$(
        set -m
        (
            chrt --idle -p 0 "$BASHPID" || renice -n 19 -p "$BASHPID" || true
            for name in "${TREE_BUILDS[@]}"; do
                start=$SECONDS
                status=0
                build_tree "$name" >"$TREE_LOGS/$name.log" 2>&1 || status=$?
                echo "(built in the background in $((SECONDS - start)) s)" >>"$TREE_LOGS/$name.log"
                echo "$status" >"$TREE_LOGS/$name.status.new"
                mv "$TREE_LOGS/$name.status.new" "$TREE_LOGS/$name.status"
            done
        ) </dev/null >/dev/null 2>&1 &
        echo $!
    )
}

stop_tree_builds() {
    [ -z "$TREE_BUILDER" ] || kill -- -"$TREE_BUILDER" 2>/dev/null || true
}

# The stage <name> of the tree builds: built here, or awaited from the
# background, its output shown once it has ended.
tree_build() {
    local name=$1
    [ -n "$TREE_BUILDER" ] || { build_tree "$name"; return; }
    local status=$TREE_LOGS/$name.status
    until [ -e "$status" ]; do
        if ! kill -0 "$TREE_BUILDER" 2>/dev/null; then
            cat "$TREE_LOGS/$name.log" 2>/dev/null || true
            echo "the background builds ended before $name"
            return 1
        fi
        sleep 1
    done
    cat "$TREE_LOGS/$name.log"
    STAGE_NOTE="waited for the tree $(tail -n 1 "$TREE_LOGS/$name.log" | tr -d '()')"
    return "$(cat "$status")"
}

# ctest runs every test in a process of its own, which hides a test that
# passes only thanks to, or in spite of, what an earlier one left behind:
# the static state of a library, what the allocator hands out after the
# earlier tests' allocations. Every GL-free test program of the ASan tree
# <dir> therefore runs whole, once in the order its tests are declared and
# once shuffled with a fixed seed, in the folder ctest runs it in,
# ZORV_JOBS programs at a time, and ctest runs there only the tests of no
# such program (the replays of the fuzz drivers' findings, the checks of
# sources). That every test passes alone as well, the main tree's ctest
# shows; a third run of each here, alone, would pay the sanitizers' start
# and leak check once a test rather than once a program.
WHOLE_SEED=34
run_whole_programs() {
    local dir=$1 list=$1/gtest-programs.txt logs=$1/whole
    [ -s "$list" ] || { echo "no test programs listed in $list"; return 1; }
    rm -rf "$logs"
    mkdir -p "$logs"
    local program mode
    while IFS= read -r program; do
        for mode in declared shuffled; do
            while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
                wait -n || true
            done
            run_whole "$program" "$mode" "$logs/$(basename "$program").$mode" &
        done
    done <"$list"
    wait
    local failed=0 status run
    for status in "$logs"/*.status; do
        [ "$(cat "$status")" = 0 ] && continue
        failed=1
        run=${status%.status}
        tail -n 80 "$run.log"
        case $run in
            *.shuffled) echo "$(basename "${run%.shuffled}") failed whole, shuffled with seed $WHOLE_SEED" ;;
            *) echo "$(basename "${run%.declared}") failed whole, in declared order" ;;
        esac
    done
    [ $failed = 0 ] && echo "$(wc -l <"$list") programs passed whole, in declared order and shuffled"
    return $failed
}

# Runs one test program whole; its output in <log>.log, its status in
# <log>.status. A program is stopped after ZORV_WHOLE_SECONDS (1800).
run_whole() {
    local program=$1 mode=$2 log=$3
    local order=()
    [ "$mode" = shuffled ] && order=(--gtest_shuffle --gtest_random_seed=$WHOLE_SEED)
    local status=0
    (cd "$(dirname "$program")" &&
        timeout "${ZORV_WHOLE_SECONDS:-1800}" "$program" --gtest_brief=1 "${order[@]}") </dev/null >"$log.log" 2>&1 ||
        status=$?
    echo "$status" >"$log.status"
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
    configure_and_build "$dir" --target zorv_fuzzers "${CLANG[@]}" -DZORV_WITH_GUI=ON \
        -DZORV_BUILD_TESTS=ON -DZORV_BUILD_BENCH=OFF -DZORV_FUZZ=ON -DZORV_SANITIZE=address,undefined \
        -DZORV_WARNINGS_AS_ERRORS=ON
}

# The inputs a driver starts from, in <dir>, each file named by its content
# (so a file in two seed folders is taken once, and the same bytes get the
# same name on every machine): every file of its seeds no longer than its
# max_len, and every file of its regressions folder whatever its size.
collect_inputs() {
    local dir=$1 maxlen=$2 regressions=$3 seeds=$4
    local list seed file
    mkdir -p "$dir"
    : >"$dir.seeds"
    IFS=';' read -ra list <<<"$seeds"
    for seed in "${list[@]}"; do
        [ -e "$seed" ] || { echo "seed $seed missing"; return 1; }
        find -L "$seed" -type f ! -name '.*' -size -"$((maxlen + 1))"c -print0 >>"$dir.seeds"
    done
    if [ -n "$regressions" ] && [ -d "$regressions" ]; then
        find "$regressions" -type f ! -name '.*' -print0 >>"$dir.seeds"
    fi
    while IFS= read -r -d '' file; do
        cp "$file" "$dir/$(sha1sum <"$file" | cut -c1-40)"
    done <"$dir.seeds"
    rm -f "$dir.seeds"
}

# libFuzzer's -seed_inputs list of the files of <work>/inputs, in name
# order (read from a folder, files of one size would run in the file
# system's order), named relative to <work>.
input_list() {
    (cd "$1" && find inputs -type f | LC_ALL=C sort | paste -sd, -)
}

# The path of <binary> relative to <work>, where the fuzzer runs: with every
# path it is given relative and of the same length wherever the tree lies,
# what libFuzzer allocates for them does not move the addresses the code
# under test gets.
relative_to() {
    realpath --relative-to="$1" "$2"
}

# Copies what a fuzzer left in <findings> into its regressions folder, to be
# committed with the fix, and names them.
keep_findings() {
    local name=$1 findings=$2 regressions=$3 finding
    for finding in "$findings"/{crash,timeout,oom,leak,slow-unit}-*; do
        [ -f "$finding" ] || continue
        if [ -n "$regressions" ]; then
            mkdir -p "$regressions"
            cp "$finding" "$regressions/"
            echo "$name: finding kept as $regressions/$(basename "$finding")"
        else
            echo "$name: finding in $finding"
        fi
    done
}

# Runs a fuzzer binary with the options every run shares, its output in
# <log>; under Xvfb when the driver opens widgets.
fuzz_binary() {
    local display=$1 log=$2; shift 2
    local run=(env LSAN_OPTIONS=suppressions=$ROOT/cmake/ZorvLeakSuppressions.txt "$@" -rss_limit_mb=2048 -print_final_stats=1)
    if [ "$display" = 1 ]; then
        xrun "${run[@]}" </dev/null >"$log" 2>&1
    else
        "${run[@]}" </dev/null >"$log" 2>&1
    fi
}

# The command prefix that runs a program without address-space
# randomisation, empty where the kernel does not allow it: GDCM's reading
# of some files covers other branches of ours at other addresses. Where
# the libraries and the heap lie also follows the stack's size limit, which
# the gate therefore sets to the usual 8 MiB.
fixed_addresses() {
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        echo setarch "$(uname -m)" -R
    fi
}

# The fuzz stage of the tests: the same inputs, in the same order, on every
# machine. For every fuzzer of <dir>/fuzzers.txt it replays each of its seed
# files and committed findings whole, then fuzzes from them, single-threaded,
# from seed 1, for the driver's number of runs (the replayed files count).
# Nothing there depends on the time an input takes, on the cores or on where
# memory lies: the addresses are fixed, and the values the code compares,
# pointers among them, are not fed back into the inputs (-use_cmp=0; the
# open-ended search uses them); a LEAKS_AT_EXIT driver, whose inputs may end
# with more blocks allocated than freed whatever they hold, is checked for
# leaks at the end rather than input by input, since libFuzzer would run
# such an input a second time. The coverage figures it prints at the end are
# the same in every run. A finding fails the stage and is copied into the
# driver's regression folder. An input slower than a minute is a finding;
# the whole run is stopped after ZORV_FUZZ_SAFETY_SECONDS (3600), which
# fails the stage. The drivers run ZORV_JOBS at a time, longest first, each
# in one process of its own; what each prints is shown once all have ended,
# in the order of the list.
run_fuzzers() {
    local dir=$1 failed=0
    [ -s "$dir/fuzzers.txt" ] || { echo "no fuzz drivers listed in $dir/fuzzers.txt"; return 1; }
    local fixed
    read -ra fixed <<<"$(fixed_addresses)"
    [ ${#fixed[@]} -gt 0 ] ||
        echo "WARNING: address-space randomisation cannot be switched off here; the fuzz sequence may differ from run to run"
    local gates=$dir/fuzz/gates
    rm -rf "$gates"
    mkdir -p "$gates"
    local name binary runs seconds maxlen display leaksatexit regressions seeds
    while IFS=$'\t' read -r name binary runs seconds maxlen display leaksatexit regressions seeds; do
        [ -n "$name" ] || continue
        while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do
            wait -n || true
        done
        { gate_fuzzer >"$gates/$name.out" 2>&1; echo $? >"$gates/$name.status"; } </dev/null &
    done < <(longest_first "$dir/fuzzers.txt")
    wait
    local names
    mapfile -t names < <(cut -f1 "$dir/fuzzers.txt" | grep -v '^$')
    for name in "${names[@]}"; do
        cat "$gates/$name.out"
        [ "$(cat "$gates/$name.status")" = 0 ] || failed=1
    done
    [ -z "$FIGURES" ] || gate_lines "${names[@]}" >>"$FIGURES.lines"
    return $failed
}

# The lines of <list> (fuzzers.txt), longest first by the time the main
# tree's ctest took to replay each driver's committed inputs (its test
# <driver>_regressions, in Testing/Temporary/CTestCostData.txt): the
# inputs that are slow to replay are slow to fuzz from (the DICOM file
# driver's make its helper fill gigabytes), and started in the list's
# order the longest driver could start last and run alone at the end. A
# driver without such a time keeps its place after the others. The order
# changes no driver's inputs.
longest_first() {
    awk -F'\t' -v costs="$BUILD/Testing/Temporary/CTestCostData.txt" '
        BEGIN { while ((getline line < costs) > 0) { if (line == "---") break; split(line, f, " "); took[f[1]] = f[3] } }
        NF { print ((($1 "_regressions") in took) ? took[$1 "_regressions"] : -1) "\t" $0 }' "$1" |
        sort -s -t$'\t' -k1,1gr | cut -f2-
}

# The last line of each driver's gate (its runs, coverage, features and
# corpus), for below the table of figures.
gate_lines() {
    echo
    echo "The fuzz gate's last line of each driver:"
    echo
    local name
    for name in "$@"; do
        grep -E '^[^ ]+: #[0-9]+[[:space:]]+DONE' "$gates/$name.out" | sed 's/^/    /' || true
    done
}

gate_fuzzer() {
    local work=$dir/fuzz/work/$name
    local safety=${ZORV_FUZZ_SAFETY_SECONDS:-3600}
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/findings"
    collect_inputs "$work/inputs" "$maxlen" "$regressions" "$seeds" || return 1
    input_list "$work" >"$work/inputs.txt"
    local program
    program=$(relative_to "$work" "$binary")
    echo "$name: replaying $(ls "$work/inputs" | wc -l) files (digest $(sha1sum <"$work/inputs.txt" | cut -c1-12)), then fuzzing up to $runs runs"
    local status=0
    (cd "$work" && fuzz_binary "$display" "$work/replay.log" timeout "$safety" "$program" -timeout=60 \
        -artifact_prefix=findings/ inputs/*) || status=$?
    if [ $status -ne 0 ]; then
        # The input is a seed or a committed finding already.
        tail -n 60 "$work/replay.log"
        echo "$name: a seed or committed finding fails (the last file replayed above)"
        return 1
    fi
    (cd "$work" && { ulimit -s 8192 2>/dev/null || true; } &&
        fuzz_binary "$display" "$work/log" timeout "$safety" "${fixed[@]}" "$program" -seed=1 \
        -runs="$runs" -use_cmp=0 -detect_leaks=$((1 - leaksatexit)) -max_len="$maxlen" -reload=0 -timeout=60 \
        -artifact_prefix=findings/ -seed_inputs=@inputs.txt corpus) || status=$?
    if [ $status -ne 0 ]; then
        tail -n 60 "$work/log"
        [ $status -eq 124 ] && echo "$name: stopped after $safety s before its $runs runs ended"
        keep_findings "$name" "$work/findings" "$regressions"
        return 1
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::new_units_added' "$work/log" | sed "s/^/$name: /"
}

# Replays the inputs of <dir> and leaves out, naming them, those that still
# fail (findings not mended yet): libFuzzer would stop at them before it
# searched at all.
drop_failing_inputs() {
    local display=$1 binary=$2 dir=$3 log=$4 failing
    while [ -n "$(ls "$dir")" ] && ! fuzz_binary "$display" "$log" "$binary" -timeout=60 "$dir"/*; do
        failing=$(grep '^Running: ' "$log" | tail -n1 | cut -d' ' -f2-)
        [ -f "$failing" ] || { tail -n 20 "$log"; return 1; }
        echo "$name: $(basename "$failing") still fails; left out of the search"
        rm "$failing"
    done
}

# The open-ended search (`tools/zorv.sh fuzz`): every fuzzer for <seconds>
# (default: each driver's own), one process per seed, all at once, sharing
# one corpus that is kept in <dir>/fuzz/search between searches. A process
# ends at its first finding, which is copied into the driver's regression
# folder to be mended and committed; the others go on.
search_fuzzers() {
    local dir=$1 budget=$2; shift 2
    local seeds=("$@") failed=0
    local name binary runs seconds maxlen display leaksatexit regressions seedpaths
    while IFS=$'\t' read -r name binary runs seconds maxlen display leaksatexit regressions seedpaths; do
        [ -n "$name" ] || continue
        local work=$dir/fuzz/search/$name
        seconds=${budget:-$seconds}
        rm -rf "$work/inputs" "$work/findings"
        mkdir -p "$work/corpus" "$work/findings"
        collect_inputs "$work/inputs" "$maxlen" "$regressions" "$seedpaths" || { failed=1; continue; }
        (cd "$work" && drop_failing_inputs "$display" "$binary" "$work/inputs" "$work/replay.log") ||
            { failed=1; continue; }
        input_list "$work" >"$work/inputs.txt"
        echo "$name: $seconds s, seeds ${seeds[*]}, from $(ls "$work/corpus" | wc -l) corpus files"
        local seed pids=()
        for seed in "${seeds[@]}"; do
            (cd "$work" && fuzz_binary "$display" "$work/log.$seed" "$binary" -seed="$seed" \
                -max_total_time="$seconds" -max_len="$maxlen" -timeout=60 \
                -artifact_prefix="$work/findings/" -seed_inputs=@inputs.txt "$work/corpus") &
            pids+=($!)
        done
        local pid
        for pid in "${pids[@]}"; do
            wait "$pid" || failed=1
        done
        for seed in "${seeds[@]}"; do
            grep -E '^#[0-9]+[[:space:]]+DONE|^==[0-9]+==ERROR|^SUMMARY' "$work/log.$seed" | sed "s/^/$name seed $seed: /"
        done
        keep_findings "$name" "$work/findings" "$regressions"
    done <"$dir/fuzzers.txt"
    return $failed
}

cmd_fuzz() {
    local budget=${1:-}
    [ $# -gt 0 ] && shift
    local seeds=("$@")
    [ ${#seeds[@]} -gt 0 ] || mapfile -t seeds < <(seq 1 "$JOBS")
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt "$ROOT"/tools/packages-test.txt
    stage "test data" testdata
    stage "build fuzz" build_fuzzers "$BUILD-fuzz"
    stage "search" search_fuzzers "$BUILD-fuzz" "$budget" "${seeds[@]}"
}

cmd_bench() {
    stage "packages" install_packages "$ROOT"/tools/packages-build.txt "$ROOT"/tools/packages-test.txt \
        "$ROOT"/tools/packages-bench.txt
    stage "test data" testdata
    stage "build" build_main bench
    stage "benchmarks" /usr/bin/python3 "$ROOT/bench/figures.py" "$BUILD" "$@"
}

cmd_configure() {
    case ${1:-} in
        run | test | build | bench) ;;
        *) echo "usage: $0 configure run|test|build|bench" >&2; exit 2 ;;
    esac
    # shellcheck disable=SC2046
    configure "$BUILD" $(main_options "$1")
}

case ${1:-run} in
    run) shift || true; cmd_run "$@" ;;
    test) shift; cmd_test "$@" ;;
    build) cmd_build ;;
    configure) shift; cmd_configure "$@" ;;
    testdata) stage "test data" testdata ;;
    bench) shift; cmd_bench "$@" ;;
    fuzz) shift; cmd_fuzz "$@" ;;
    *) echo "usage: $0 run|test [--stage NAME]|build|configure COMMAND|testdata|bench [NAME...]|fuzz [SECONDS] [SEED...]" >&2
       exit 2 ;;
esac
