#!/usr/bin/env bash
# Runs a command the way the tests need it: a throw-away $HOME, a private
# D-Bus session with an unlocked gnome-keyring, and an Xvfb display.
# Fails when no display can be had.
set -euo pipefail

if [ -z "${ZV_TEST_ENV_INNER:-}" ]; then
  export ZV_TEST_HOME_ROOT=$(mktemp -d /tmp/zv-test-home.XXXXXX)
  export HOME=$ZV_TEST_HOME_ROOT
  export ZV_TEST_ENV_INNER=1
  unset DBUS_SESSION_BUS_ADDRESS
  export NO_AT_BRIDGE=1
  rc=0
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    dbus-run-session -- "$0" "$@" || rc=$?
  rm -rf "$ZV_TEST_HOME_ROOT"
  exit $rc
fi

# Inside the display and the bus: an unencrypted "login" keyring that needs no prompt.
keyrings="$HOME/.local/share/keyrings"
mkdir -p "$keyrings"
chmod 700 "$HOME/.local" "$HOME/.local/share" "$keyrings"
echo login > "$keyrings/default"
printf '[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n' \
  > "$keyrings/login.keyring"
eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true

if ! xdpyinfo >/dev/null 2>&1; then
  echo "test-env: no X display" >&2
  exit 1
fi
exec "$@"
