#!/usr/bin/env bash
# Runs a command where a Lab Streaming Layer outlet or inlet reaches this machine
# alone: in a network namespace of its own with only the loopback device, with
# liblsl told to look nowhere else (no IPv6, machine scope, 127.0.0.1 as the only
# peer) and to answer only to a session id of this run's own. Every test and
# benchmark that makes an outlet or an inlet runs in here; never outside.
#
#   scripts/lsl-sandbox.sh COMMAND [ARG]...
#
# LSLAPICFG names the configuration for everything the command starts.
set -euo pipefail

if [ "${KBR_LSL_SANDBOX:-}" != "inside" ]; then
  net=(unshare --net)
  [ "$(id -u)" -eq 0 ] || net=(unshare --user --map-root-user --net)
  exec env KBR_LSL_SANDBOX=inside "${net[@]}" -- bash "$0" "$@"
fi

ip link set lo up
config=$(mktemp --tmpdir kbr-lsl-XXXXXX.cfg)
trap 'rm -f "$config"' EXIT
cat > "$config" <<CFG
[ports]
IPv6 = disable
[multicast]
ResolveScope = machine
[lab]
KnownPeers = {127.0.0.1}
SessionID = {kbr-test-$$-$RANDOM$RANDOM}
CFG
export LSLAPICFG=$config
"$@"
