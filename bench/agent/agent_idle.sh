#!/usr/bin/env bash
# The native agent's idle footprint: runs "QX-sysmsg -foreground" with no
# sources and no marker for SECONDS (default 20) in a temporary folder, then
# reports its resident memory and its CPU time per main-loop pass (a pass
# is one second of pause plus its work). The last line is the resident
# memory against its goal.
#
#   bench/agent/agent_idle.sh [SECONDS]    (after building the native preset)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-20}
program="$top/build/native/bin/QX-sysmsg"
[ -x "$program" ] || { echo "build the native preset first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vm-idle.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cp "$program" "$work/QX-sysmsg"
# Port 9 (discard) on the loopback address: nothing needs to listen.
printf 'DestinationAddress localhost\nDestinationPort 9\n' >"$work/QX-sysmsg.cnf"
"$work/QX-sysmsg" -foreground >/dev/null &
pid=$!
# Start-up (loading, the first read) is left out: the CPU count starts
# after two seconds.
sleep 2
read -r utime0 stime0 < <(awk '{print $14, $15}' "/proc/$pid/stat")
sleep "$seconds"

ticks=$(getconf CLK_TCK)
read -r utime stime < <(awk -v u0="$utime0" -v s0="$stime0" '{print $14 - u0, $15 - s0}' "/proc/$pid/stat")
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
hwm_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
awk -v u="$utime" -v s="$stime" -v t="$ticks" -v n="$seconds" -v r="$rss_kb" -v h="$hwm_kb" 'BEGIN {
  cpu_ms = (u + s) * 1000 / t
  printf "passes (about one per second): %d\n", n
  printf "CPU time: %.1f ms in all, %.3f ms per pass (resolution %.0f ms)\n", cpu_ms, cpu_ms / n, 1000 / t
  printf "resident memory: %d kB now, %d kB peak\n", r, h
  printf "idle resident memory: %.1f MB (goal < 3 MB)\n", r / 1024
}'
