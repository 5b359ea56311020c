#!/usr/bin/env bash
# The Wine side of the windows test label: one throw-away prefix per test run, headless (no
# display, no Gecko or Mono installers, no debug output).
#   wine.sh setup               make a fresh prefix at $VELMO_WINE_PREFIX
#   wine.sh run PROGRAM [ARG]   run a Windows program in it
#   wine.sh cleanup             stop the prefix's wineserver and delete the prefix
# Where Wine is missing or cannot start, setup and run exit with 77, which CTest counts as skipped.
# Needs VELMO_WINE64 and VELMO_WINESERVER (the tests' CMake finds them).
set -euo pipefail

skip=77
prefix=${VELMO_WINE_PREFIX:?}
wine=${VELMO_WINE64:-}
wineserver=${VELMO_WINESERVER:-}
ready=$prefix/velmo-prefix-ready
# VELMO_WINE_DLL_OVERRIDES adds a test's own (dbghelp=n,b: a library beside the program first,
# as Windows looks for one, not Wine's built-in one).
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=${VELMO_WINE_DLL_OVERRIDES:+;$VELMO_WINE_DLL_OVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

stop_server() {
    if [[ -d $prefix && -x $wineserver ]]; then
        "$wineserver" -k 2>/dev/null || true
        "$wineserver" -w 2>/dev/null || true
    fi
}

case ${1:-} in
setup)
    if [[ ! -x $wine || ! -x $wineserver ]]; then
        echo "SKIPPED: wine64 is not installed, so the Windows code cannot run here" \
            "(scripts/bootstrap installs it)."
        exit $skip
    fi
    stop_server
    rm -rf "$prefix"
    log=$prefix.log
    start=$SECONDS
    if ! "$wine" wineboot --init >"$log" 2>&1 || ! "$wineserver" -w; then
        echo "SKIPPED: Wine cannot start here; its output:"
        tail -n 20 "$log"
        stop_server
        rm -rf "$prefix"
        exit $skip
    fi
    touch "$ready"
    echo "Wine prefix ready in $((SECONDS - start)) s: $prefix ($("$wine" --version))"
    ;;
run)
    shift
    if [[ ! -f $ready ]]; then
        echo "SKIPPED: there is no Wine prefix (see the test windows_wine_prefix)."
        exit $skip
    fi
    # Output through a file, not CTest's pipe: Wine's own services inherit the handles and would
    # keep the pipe open for seconds after the program ends.
    output=$(mktemp)
    status=0
    "$wine" "$@" >"$output" 2>&1 || status=$?
    cat "$output"
    rm -f "$output"
    exit $status
    ;;
cleanup)
    stop_server
    rm -rf "$prefix" "$prefix.log"
    ;;
*)
    echo "usage: wine.sh setup | run PROGRAM [ARGUMENT...] | cleanup" >&2
    exit 2
    ;;
esac
