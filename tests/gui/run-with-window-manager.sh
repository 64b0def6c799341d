#!/bin/sh
# Runs a test program as on a user's desktop: on an X server of its own with
# a screen of the given size and a window manager that frames the windows
# with a border and a title bar.
#
#   run-with-window-manager.sh WIDTHxHEIGHT PROGRAM [ARGUMENT...]
#
# The program finds ZORV_TEST_WINDOW_MANAGER set.
set -u
size=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server=
manager=
cleanup() {
    [ -z "$manager" ] || kill "$manager" 2>/dev/null
    [ -z "$server" ] || kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for a command to succeed while process $1 lives.
await() {
    process=$1
    shift
    tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$process" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
}

# Whether the server holding display $1 is process $2 and answers.
serves() {
    [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$2" ] && xwininfo -display ":$1" -root
}

# Display numbers far above the ones xvfb-run picks; the server refuses a
# number another server holds (its lock file names that server), and the
# next one is tried. Without -noreset the server resets when its last client
# leaves, and the window manager, connecting just after the probe below has
# left, can find the display closed.
display=200
while :; do
    Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/server.log" 2>&1 &
    server=$!
    if await "$server" serves "$display" "$server"; then
        break
    fi
    kill "$server" 2>/dev/null
    server=
    display=$((display + 1))
    if [ "$display" -gt 260 ]; then
        echo "no X server could start:" >&2
        cat "$work/server.log" >&2
        exit 1
    fi
done
DISPLAY=:$display
export DISPLAY

# twm reads core fonts, which it finds for the C locale only. It is ready
# once it has made its own windows on the root.
LC_ALL=C twm -f "$here/window-manager.twmrc" >"$work/manager.log" 2>&1 &
manager=$!
if ! await "$manager" sh -c "xwininfo -root -children | grep -q '^ *[1-9][0-9]* child'"; then
    echo "twm did not start:" >&2
    cat "$work/manager.log" >&2
    exit 1
fi

ZORV_TEST_WINDOW_MANAGER=twm "$@"
