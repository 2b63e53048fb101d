#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix private to a build tree.
#
# Usage: scripts/wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]
#        scripts/wine-run.sh BUILD_DIR --boot      (only create/boot the prefix)
#        scripts/wine-run.sh BUILD_DIR --stop      (end this prefix's wine session)
#
# The prefix is BUILD_DIR/wineprefix; it is created with `wineboot -i` on first
# use (about 20 s), with the Mono/Gecko installers disabled so nothing ever
# opens a dialog. DISPLAY is taken from the environment as it is: GL programs
# need an X server (Xvfb), console programs do not.
#
# The exit status is the program's own. Wine keeps only the low 8 bits of a
# Windows exit code but never turns a non-zero code into 0 (256 -> 1,
# 0xC0000005 access violation -> 5, abort() -> 3; see the AeDebug note below).
# Failures of this script itself exit with 125.
set -uo pipefail

die() { printf 'wine-run: %s\n' "$*" >&2; exit 125; }

[ $# -ge 2 ] || die "usage: $0 BUILD_DIR PROGRAM.exe [ARGS...] | BUILD_DIR --boot | BUILD_DIR --stop"
build_dir=$1; shift
mkdir -p "$build_dir" || die "cannot create build dir '$build_dir'"
build_dir=$(cd "$build_dir" && pwd)

command -v wine >/dev/null 2>&1 || die "wine not installed (run scripts/windows-deps.sh)"
command -v wineserver >/dev/null 2>&1 || die "wineserver not installed (run scripts/windows-deps.sh)"

export WINEPREFIX="$build_dir/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# mscoree/mshtml empty: never offer to download Mono or Gecko.
# winemenubuilder disabled: it would write menu entries and icons into $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# How long the wine session (wineserver and the service processes) stays up after
# the last program exits; keeps back-to-back test runs from paying the start-up.
linger=${WINE_RUN_LINGER:-30}

if [ "$1" = "--stop" ]; then
    [ -d "$WINEPREFIX" ] && wineserver -k </dev/null >/dev/null 2>&1
    exit 0
fi

lock="$build_dir/.wineprefix.lock"
exec 9>"$lock" || die "cannot open lock file $lock"
flock 9 || die "cannot lock $lock"

# Bump when the prefix set-up below changes, so old prefixes get rebuilt.
prefix_recipe="wine-run prefix v4"
if [ "$(cat "$WINEPREFIX/.wine-run-booted" 2>/dev/null)" != "$prefix_recipe" ]; then
    wineserver -k </dev/null >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    start=$(date +%s)
    if ! wineboot -i </dev/null >"$build_dir/wineboot.log" 2>&1; then
        cat "$build_dir/wineboot.log" >&2
        die "wineboot -i failed for $WINEPREFIX"
    fi
    # Registry settings for unattended runs:
    # - An unhandled exception starts "winedbg --auto" by default. With DISPLAY set
    #   it opens a "Program Error" dialog and waits for a click forever; without
    #   the dialog it races with the dying process and the exit status is 0 about
    #   half of the time, so a crashing test would pass. An empty debugger command
    #   makes the process die at once with the exception code (0xC0000005 -> 5)
    #   after Wine's one-line "Unhandled page fault ..." message.
    # - Xvfb has no window manager; for WM-managed windows winex11 waits 2 s in
    #   every DestroyWindow of a shown window for a WM that never answers.
    #   Unmanaged (override-redirect) windows are destroyed at once.
    reg_ok=1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /t REG_SZ /d '' /f </dev/null >>"$build_dir/wineboot.log" 2>&1 || reg_ok=0
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        </dev/null >>"$build_dir/wineboot.log" 2>&1 || reg_ok=0
    if [ "$reg_ok" -ne 1 ]; then
        cat "$build_dir/wineboot.log" >&2
        die "could not write the registry settings of $WINEPREFIX"
    fi
    # The registry reaches the disk only when the wineserver exits.
    wineserver -w </dev/null >/dev/null 2>&1
    [ -f "$WINEPREFIX/system.reg" ] || { cat "$build_dir/wineboot.log" >&2; die "prefix $WINEPREFIX was not created"; }
    printf '%s\n' "$prefix_recipe" > "$WINEPREFIX/.wine-run-booted"
    printf 'wine-run: booted %s in %d s\n' "$WINEPREFIX" "$(( $(date +%s) - start ))" >&2
fi

# The first program of a wine session starts services.exe, explorer.exe and
# friends, which inherit its stdout/stderr and keep them open until the session
# ends: a caller reading our output through a pipe (ctest, $(...), | tee) would
# hang for seconds after the program is done. So start the session here with
# their stdio on /dev/null before the real program runs.
if wineserver -p"$linger" </dev/null >/dev/null 2>&1; then
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-

[ "$1" = "--boot" ] && exit 0

program=$1; shift
[ -f "$program" ] || die "no such program: $program"

wine "$program" "$@"
exit $?
