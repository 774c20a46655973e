#!/usr/bin/env bash
# Runs the benchmarks under X servers of their own and prints their figures.
#   scripts/bench.sh BUILD_DIR OUT_DIR [timing options...]
# BEDS picks the desktops the timing is measured on (default: all of them):
#   bare            the X server alone (figures in OUT_DIR)
#   picom           X11 under a compositing manager that reports no frames
#   mutter-x11      X11 under a compositing window manager that reports frames
#   weston          Wayland: weston nested in the X server, the program its client
#   mutter-wayland  Wayland: mutter nested in the X server, the program its client
# Each bed but the first writes to OUT_DIR/<bed>.
#
# On every bed the program is measured from outside first, as a person would see
# it (bench/peers with kbr_dorin alone: the real program in a process of its own,
# a watcher process reading the screen's pixels and pressing through XTest, the
# program's own times read from its history; OUTSIDE_ANSWERS answers idle and as
# many loaded, 200 unless said; figures in <dir>/outside; SQUARES=no leaves that
# out), then its PVT-B the same way (the watcher answers the red counter's first
# frame; PVT_ANSWERS answers idle and as many loaded, 40 unless said; figures in
# <dir>/pvt; PVT_ANSWERS=0 leaves it out). Then bench/timing runs the program
# inside itself, to set its times beside the naive ones and to stall its main
# thread (INSIDE=no leaves that out).
#
# LSL=yes measures the LSL marker stream too (figures in <dir>/lsl): the program
# with --lsl from outside as above, the tests' inlet beside it; each marker's stamp
# against the history's time and the watcher's moments, and its arrival at the
# inlet. Everything then runs in scripts/lsl-sandbox.sh (loopback alone).
#
# The X server stands in for the screen and the keyboard, which no load on the
# processor slows down. So it runs at real-time priority where the system allows
# it (root, or CAP_SYS_NICE), like the watcher in bench/timing; the program and
# the compositors run at normal priority, among the busy processes.
set -euo pipefail
if [ "${LSL:-no}" = yes ] && [ "${KBR_LSL_SANDBOX:-}" != inside ]; then
  exec bash "$(dirname "$0")/lsl-sandbox.sh" bash "$0" "$@"
fi
build=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
beds=${BEDS:-bare picom mutter-x11 weston mutter-wayland}

source "$(dirname "$0")/xvfb-priority.sh"
echo "$server_note"

children=()
runtime=$(mktemp -d)  # private (0700): the Wayland sockets and the session buses
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT

start_server() {
  export DISPLAY=:$((90 + RANDOM % 100))
  "${priority[@]}" Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  children+=($!)
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return; sleep 0.1; done
  echo "bench: the X server did not start" >&2
  exit 1
}

stop_all() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  children=()
  sleep 1
}

# Waits for a file (a Wayland socket) or an X root property (a window manager's).
wait_for_socket() { for _ in $(seq 150); do [ -S "$1" ] && return; sleep 0.1; done; echo "bench: no $1" >&2; exit 1; }
wait_for_wm() {
  for _ in $(seq 150); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return; sleep 0.1; done
  echo "bench: no window manager came up" >&2
  exit 1
}

timing() {  # timing OUT_DIR NOTE NESTED_TITLE [bench_timing options...]
  local dir=$1 note=$2 nested=$3
  shift 3
  mkdir -p "$dir/outside"
  echo "== $note"
  if [ "${SQUARES:-yes}" != no ]; then
    echo "-- measured from outside"
    "$build/bench/bench_peers" --peers kbr_dorin --program "$build/src/app/wx/kbr_dorin" --answers "${OUTSIDE_ANSWERS:-200}" --block 20 --out "$dir/outside" \
      ${nested:+--nested "$nested"} | tee "$dir/outside/run.txt"
    { echo "$note"; echo "$server_note"; } >>"$dir/outside/peers.txt"
  fi
  if [ "${LSL:-no}" = yes ]; then
    echo "-- the LSL markers, measured from outside"
    mkdir -p "$dir/lsl"
    "$build/bench/bench_peers" --peers kbr_dorin_lsl --program "$build/src/app/wx/kbr_dorin" \
      --inlet "$build/tests/marker_inlet" --answers "${OUTSIDE_ANSWERS:-200}" --block 20 --out "$dir/lsl" \
      ${nested:+--nested "$nested"} | tee "$dir/lsl/run.txt"
    { echo "$note"; echo "$server_note"; } >>"$dir/lsl/peers.txt"
  fi
  if [ "${PVT_ANSWERS:-40}" != 0 ]; then
    echo "-- the PVT-B, measured from outside"
    mkdir -p "$dir/pvt"
    "$build/bench/bench_peers" --peers pvt --program "$build/src/app/wx/kbr_dorin" --answers "${PVT_ANSWERS:-40}" --block 20 --out "$dir/pvt" \
      ${nested:+--nested "$nested"} | tee "$dir/pvt/run.txt"
    { echo "$note"; echo "$server_note"; } >>"$dir/pvt/peers.txt"
  fi
  [ "${INSIDE:-yes}" = no ] && return
  echo "-- measured inside, beside the naive way"
  "$build/bench/bench_timing" --out "$dir" ${nested:+--nested "$nested"} "$@" | tee "$dir/timing.txt"
  { echo "$note"; echo "$server_note"; } >>"$dir/timing.txt"
}

for bed in $beds; do
  start_server
  case $bed in
  bare)
    timing "$out" "bare X server, no window manager" "" "$@"
    if [ "${INSIDE:-yes}" != no ]; then
      "$build/bench/bench_footprint" | tee "$out/footprint.txt"
      "$build/bench/bench_history" | tee "$out/history.txt"
    fi
    ;;
  picom)
    picom --backend xrender --no-vsync >"$runtime/picom.log" 2>&1 &
    children+=($!)
    for _ in $(seq 150); do xprop -root _NET_WM_CM_S0 >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 1
    timing "$out/picom" "picom $(picom --version 2>&1 | head -1) (xrender back end): a compositing manager that reports no frames" "" "$@"
    ;;
  mutter-x11)
    XDG_RUNTIME_DIR=$runtime dbus-run-session -- mutter --x11 --replace >"$runtime/mutter.log" 2>&1 &
    children+=($!)
    wait_for_wm
    sleep 1
    timing "$out/mutter-x11" "mutter $(mutter --version | awk '{print $2}') --x11: a compositing window manager that reports frames" "" "$@"
    ;;
  weston)
    XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --socket=kbr-weston --width=900 --height=700 \
      --idle-time=0 >"$runtime/weston.log" 2>&1 &
    children+=($!)
    wait_for_socket "$runtime/kbr-weston"
    XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=kbr-weston GDK_BACKEND=wayland \
      timing "$out/weston" "weston $(weston --version 2>&1 | awk '{print $2}') nested in Xvfb (X11 back end), the program a native Wayland client" \
      "Weston Compositor" "$@"
    ;;
  mutter-wayland)
    XDG_RUNTIME_DIR=$runtime dbus-run-session -- mutter --nested --wayland --no-x11 --wayland-display=kbr-mutter \
      >"$runtime/mutter-nested.log" 2>&1 &
    children+=($!)
    wait_for_socket "$runtime/kbr-mutter"
    XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=kbr-mutter GDK_BACKEND=wayland \
      timing "$out/mutter-wayland" "mutter $(mutter --version | awk '{print $2}') --nested --wayland, the program a native Wayland client" \
      mutter "$@"
    ;;
  *)
    echo "bench: no bed called $bed" >&2
    exit 2
    ;;
  esac
  stop_all
done
