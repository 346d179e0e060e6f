#!/usr/bin/env bash
# Plays the device at one end of a pseudo-terminal pair for the XModem
# interoperability test: it makes the device's announcements and preamble,
# then hands the line to lrzsz for the transfer itself.
#
#   xmodem_device_sim.sh receive LINE OUTFILE [ERROR_EVERY]
#       announces "XMODEM RECEIVE", answers CAN with ACK, waits for the
#       "XMODEM RECEIVE" CR command, then runs rx (checksum mode) into
#       OUTFILE; ERROR_EVERY makes rx simulate line errors.
#   xmodem_device_sim.sh send LINE INFILE
#       announces "XMODEM SEND" and runs sx with 128-byte blocks.
set -euo pipefail
mode=$1 line=$2 file=$3 errors=${4:-}
exec 3<>"$line"

# Exactly N bytes from the line as hex, so nothing meant for rx is read here.
read_hex() { dd bs=1 count="$1" status=none <&3 | od -An -tx1 | tr -d ' \n'; }

# Runs the transfer program with the line behind a socket pair rather than
# on the pseudo-terminal itself: lrzsz flushes its terminal when it ends,
# and on a pseudo-terminal that also throws away its own final ACK if the
# other side has not read it yet, which a real serial line never does.
hand_over() {
    socat FD:3 EXEC:"$*" &
    local pid=$!
    trap 'kill "$pid" 2>/dev/null' TERM INT
    local status=0
    wait "$pid" || status=$?
    exit "$status"
}

case $mode in
receive)
    printf 'XMODEM RECEIVE\r\n' >&3
    got=$(read_hex 1)
    [ "$got" = 18 ] || { echo "device: expected CAN, got $got" >&2; exit 2; }
    printf '\006' >&3
    got=$(read_hex 15)
    want=$(printf 'XMODEM RECEIVE\r' | od -An -tx1 | tr -d ' \n')
    [ "$got" = "$want" ] || { echo "device: expected the receive command, got $got" >&2; exit 2; }
    cd "$(dirname "$file")"
    args="-X -b -q -y"
    [ -n "$errors" ] && args+=" --errors $errors"
    hand_over rx $args "$(basename "$file")"
    ;;
send)
    printf 'XMODEM SEND\r\n' >&3
    hand_over sx -X -b -q "$file"
    ;;
*)
    echo "usage: $0 receive|send LINE FILE [ERROR_EVERY]" >&2
    exit 2
    ;;
esac
