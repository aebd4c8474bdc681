#!/usr/bin/env bash
# Installs a Budtick package with apt into a fresh Debian 12 root (debootstrap, minbase) and starts
# the program the way the desktop does, from the Exec line of its desktop file, under an X server
# of its own: the package's dependencies must be all the program needs to show its window, with
# its name and icon. Needs root and the Debian mirror (BUDTICK_DEBIAN_MIRROR); takes a few minutes.
# Usage: tests/dist/deb_install_test.sh build-package/budtick_<version>_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
mirror=${BUDTICK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=$(mktemp -d /tmp/budtick-deb-root.XXXXXX)
display=:$((RANDOM % 400 + 500))
log="$root.log"
xvfb=""
app=""

cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  for mounted in "$root/tmp/.X11-unix" "$root/proc"; do
    mountpoint -q "$mounted" && umount "$mounted"
  done
  rm -rf "$root" "$log"
}
trap cleanup EXIT
fail() {
  echo "deb install test: $*" >&2
  exit 1
}

echo "== a fresh Debian 12 root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1 || { tail -5 "$log"; fail "debootstrap failed"; }
mount -t proc proc "$root/proc"

echo "== apt installs $(basename "$deb")"
cp "$deb" "$root/tmp/"
chroot "$root" /bin/sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  --no-install-recommends /tmp/$(basename "$deb")" >"$log" 2>&1 || { tail -20 "$log"; fail "apt could not install it"; }

echo "== started from its desktop file"
desktop="$root/usr/share/applications/com.budtick.Budtick.desktop"
[[ -f "$desktop" ]] || fail "no desktop file"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
for _ in $(seq 50); do [[ -S "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done
chroot "$root" /usr/bin/env -i DISPLAY="$display" HOME=/root XDG_RUNTIME_DIR=/tmp/run PATH=/usr/bin:/bin \
  /bin/sh -c "mkdir -p -m 700 /tmp/run && exec $exec_line" >"$log" 2>&1 &
app=$!
window=""
for _ in $(seq 300); do
  window=$(DISPLAY="$display" xdotool search --name '^Budtick$' 2>/dev/null | head -1) && [[ -n "$window" ]] && break
  kill -0 "$app" 2>/dev/null || { cat "$log"; fail "the program ended without a window"; }
  sleep 0.1
done
[[ -n "$window" ]] || { cat "$log"; fail "no Budtick window within 30 s"; }
DISPLAY="$display" xprop -id "$window" WM_CLASS | grep -q '"Budtick"' || fail "the window's class is not Budtick"
for _ in $(seq 50); do
  DISPLAY="$display" xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (' && break
  sleep 0.1
done
DISPLAY="$display" xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (' || fail "the window has no icon"
echo "deb install test: passed"
