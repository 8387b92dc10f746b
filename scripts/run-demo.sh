#!/usr/bin/env bash
# Builds the client and the demo application server, starts the server on
# 127.0.0.1, makes sure the user's host list has an entry "demo" for it,
# runs the client and stops the server when the client exits.
#
#   bash scripts/run-demo.sh
#
# Environment: BUILD_DIR (default build), DEMO_PORT (default 8000),
# SKIP_SETUP=1 to skip installing packages, SKIP_BUILD=1 to use an existing build.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BUILD_DIR:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
PORT=${DEMO_PORT:-8000}

if [ "${SKIP_SETUP:-0}" != 1 ]; then
  bash scripts/setup.sh
fi
if [ "${SKIP_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$BUILD"
  cmake --build "$BUILD" -j2
fi

SERVER="$BUILD/bin/zorvane-demo-server"
CLIENT="$BUILD/bin/zorvane-wx"
for f in "$SERVER" "$CLIENT"; do
  if [ ! -x "$f" ]; then
    echo "run-demo: $f is missing; build first" >&2
    exit 1
  fi
done

DATA_DIR="$HOME/Library/Application Support/zorvane-wx"
(umask 077 && mkdir -p "$DATA_DIR")
"$SERVER" --write-host "$DATA_DIR/hosts.xml" --port "$PORT" --config-name demo

LOG=$(mktemp "${TMPDIR:-/tmp}/zorvane-demo-server.XXXXXX.log")
"$SERVER" --port "$PORT" --log >"$LOG" 2>&1 &
SERVER_PID=$!
stop_server() {
  if kill -0 "$SERVER_PID" 2>/dev/null; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
}
trap stop_server EXIT INT TERM

# Wait until it listens (or has given up, for example on a busy port).
for _ in $(seq 50); do
  grep -q '^listening on' "$LOG" && break
  kill -0 "$SERVER_PID" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^listening on' "$LOG"; then
  echo "run-demo: the demo server did not start:" >&2
  cat "$LOG" >&2
  exit 1
fi

ACCOUNTS="$BUILD/share/zorvane-wx/demo/accounts.conf"
cat <<EOF

  Demo server: 127.0.0.1:$PORT (host entry "demo" in $DATA_DIR/hosts.xml)
  Demo account: user "demo", password "demo" (application "demo")
                accounts are listed in $ACCOUNTS
  Packet log:   $LOG

  In the login dialog choose "demo", enter the account above and Connect.
  The server stops when the client exits.

EOF

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo: no display (DISPLAY is not set); the client needs a desktop session" >&2
fi
"$CLIENT" || true
