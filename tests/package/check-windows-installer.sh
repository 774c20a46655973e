#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: a silent install puts
# the program, its uninstaller and the Start menu shortcut for all users in place
# and writes nothing into the installing user's profile; the installed program is
# the one built; the uninstaller takes it all away again and leaves the user's
# records.
#   check-windows-installer.sh INSTALLER EXE
set -euo pipefail
installer=$(realpath "$1")
exe=$(realpath "$2")
export WINEPREFIX=$(mktemp -d)/prefix WINEDEBUG=-all
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$(dirname "$WINEPREFIX")"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

wine "$installer" /S
wineserver -w
drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/kbr_dorin"
[ -f "$installed/kbr_dorin.exe" ] || fail "kbr_dorin.exe not installed"
cmp -s "$installed/kbr_dorin.exe" "$exe" || fail "the installed program is not the one built"
[ -f "$installed/uninstall.exe" ] || fail "no uninstaller"
grep -q "liblsl" "$installed/third-party-notices.txt" || fail "no notices of the libraries built in"
user=$(ls "$drive/users" | grep -v -x -e Public -e public | head -1)
appdata="$drive/users/$user/AppData/Roaming"
start_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
[ -f "$start_menu/kbr_dorin.lnk" ] || fail "no Start menu shortcut for all users"
[ ! -e "$appdata/Microsoft/Windows/Start Menu/Programs/kbr_dorin.lnk" ] || fail "a shortcut in the installing user's profile"
[ ! -e "$appdata/kbr_dorin" ] || fail "a data folder in the installing user's profile"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\kbr_dorin' >/dev/null 2>&1 ||
  fail "not listed among the installed programs"

# Started from its shortcut, in its own folder as the Start menu starts it, and
# closed from the window manager: the window goes, and the records are in the
# user's %APPDATA%\kbr_dorin, none beside the program.
# (The Wine that ran without a display has ended first: its desktop would be the
# program's, without one.)
wineserver -w
export WINEPREFIX
shown=0
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  shown() { xwininfo -root -tree | grep -q "test and train your reaction"; }
  wine start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\kbr_dorin.lnk"
  for _ in $(seq 120); do shown && break; sleep 0.5; done
  shown || exit 3
  sleep 2
  # Closed as the window manager closes a window (its close button).
  "$0" "test and train your reaction"
  for _ in $(seq 30); do shown || break; sleep 1; done
  if shown; then wineserver -k; exit 4; fi
  wineserver -w' "$(cd "$(dirname "$0")" && pwd)/close-window.py" || shown=$?
[ "$shown" != 3 ] || fail "started from the Start menu, the window did not open"
[ "$shown" != 4 ] || fail "started from the Start menu, the window did not close when asked to"
[ -f "$appdata/kbr_dorin/kbr_dorin.ini" ] || fail "started from the Start menu and closed, no records in %APPDATA%\\kbr_dorin"
[ ! -e "$installed/kbr_dorin.ini" ] || fail "records written into the program's folder"
[ -f "$appdata/kbr_dorin/kbr_dorin.db" ] || fail "started from the Start menu, no history beside the records"
[ ! -e "$installed/kbr_dorin.db" ] || fail "the history written into the program's folder"

wine "$installed/uninstall.exe" /S
wineserver -w
for _ in $(seq 50); do [ -e "$installed/kbr_dorin.exe" ] || break; sleep 0.2; done
[ ! -e "$installed/kbr_dorin.exe" ] || fail "the program was not removed"
[ ! -e "$installed/third-party-notices.txt" ] || fail "the notices were not removed"
[ ! -e "$start_menu/kbr_dorin.lnk" ] || fail "the shortcut was not removed"
[ -f "$appdata/kbr_dorin/kbr_dorin.ini" ] || fail "the user's records were removed"
[ -f "$appdata/kbr_dorin/kbr_dorin.db" ] || fail "the user's history was removed"
echo "installer: installed for all users, records and history in %APPDATA%\\kbr_dorin when started from the Start menu, uninstalled; records and history kept"
