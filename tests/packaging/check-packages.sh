#!/usr/bin/env bash
# check-packages.sh CPACKCONFIG: packs tavrel and tavrel-server from a finished build into a
# temporary folder, unpacks both into a throw-away root with dpkg-deb -x, checks what they hold
# and runs the unpacked server once, configured the way the package configures it.
set -euo pipefail

config=$1
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

# -B keeps the packages and cpack's staging out of the build folder.
if ! cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack could not make the packages"
fi
client_deb=$(find "$work/out" -maxdepth 1 -name 'tavrel_*.deb')
server_deb=$(find "$work/out" -maxdepth 1 -name 'tavrel-server_*.deb')
[ -n "$client_deb" ] && [ -n "$server_deb" ] || fail "expected tavrel_*.deb and tavrel-server_*.deb, got: $(ls "$work/out")"

# Control fields: names, and dependencies both found by dpkg-shlibdeps and named by hand.
[ "$(dpkg-deb -f "$client_deb" Package)" = tavrel ] || fail "client package name"
[ "$(dpkg-deb -f "$server_deb" Package)" = tavrel-server ] || fail "server package name"
for dep in libqt6widgets6 libqt6sql6-sqlite; do
  dpkg-deb -f "$client_deb" Depends | grep -qw -- "$dep" || fail "tavrel does not depend on $dep"
done
for dep in libqt6core6 libsodium23 libqt6sql6-sqlite libqt6sql6-psql; do
  dpkg-deb -f "$server_deb" Depends | grep -qw -- "$dep" || fail "tavrel-server does not depend on $dep"
done
dpkg-deb -f "$server_deb" Depends | grep -qw libqt6widgets6 && fail "tavrel-server pulls in Qt Widgets"

# The config file is a conffile, and ships unreadable to others: it may hold a database password.
[ "$(dpkg-deb -I "$server_deb" conffiles)" = /etc/tavrel-server/server.conf ] || fail "conffiles: $(dpkg-deb -I "$server_deb" conffiles)"
dpkg-deb -c "$server_deb" | grep -E ' \./etc/tavrel-server/server\.conf$' | grep -q '^-rw-r----- ' \
  || fail "server.conf is not mode 0640: $(dpkg-deb -c "$server_deb" | grep server.conf)"
mkdir "$work/control"
dpkg-deb -e "$server_deb" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no executable $script"
  sh -n "$work/control/$script" || fail "$script does not parse"
done

root=$work/root
mkdir "$root"
dpkg-deb -x "$client_deb" "$root"
dpkg-deb -x "$server_deb" "$root"
for f in usr/bin/tavrel usr/bin/tavrel-server; do
  [ -x "$root/$f" ] || fail "$f missing or not executable"
done
for f in usr/share/applications/tavrel.desktop usr/share/icons/hicolor/scalable/apps/tavrel.svg \
         usr/lib/systemd/system/tavrel-server.service usr/lib/sysusers.d/tavrel-server.conf \
         etc/tavrel-server/server.conf; do
  [ -s "$root/$f" ] || fail "$f missing or empty"
done

# The menu entry starts the packaged program and names the packaged icon.
desktop=$root/usr/share/applications/tavrel.desktop
grep -qx 'Exec=tavrel' "$desktop" || fail "desktop entry: Exec"
grep -qx 'Icon=tavrel' "$desktop" || fail "desktop entry: Icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop entry does not validate"
else
  note "desktop-file-validate not installed: desktop entry not validated"
fi
grep -q '<svg ' "$root/usr/share/icons/hicolor/scalable/apps/tavrel.svg" || fail "icon is no SVG"

unit=$root/usr/lib/systemd/system/tavrel-server.service
grep -qx 'User=tavrel' "$unit" || fail "the service does not run as tavrel"
if command -v systemd-analyze >/dev/null; then
  # Checked against this machine's units, with the program where it was unpacked. verify exits 0
  # on many mistakes, so any message counts as one.
  mkdir "$work/units"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/units/tavrel-server.service"
  if ! out=$(systemd-analyze verify --man=no "$work/units/tavrel-server.service" 2>&1) || [ -n "$out" ]; then
    fail "systemd-analyze verify: $out"
  fi
else
  note "systemd-analyze not installed: unit not verified"
fi
if command -v systemd-sysusers >/dev/null; then
  mkdir -p "$work/sysroot/etc"
  out=$(systemd-sysusers --dry-run --root="$work/sysroot" - <"$root/usr/lib/sysusers.d/tavrel-server.conf" 2>&1) \
    || fail "systemd-sysusers: $out"
  grep -q "Creating user 'tavrel'" <<<"$out" || fail "sysusers.d makes no user tavrel: $out"
else
  note "systemd-sysusers not installed: sysusers.d file not checked"
fi

# The unpacked server, reading the shipped config file, with the data folder and the address
# from the environment, which overrides the file's /var/lib/tavrel-server.
export TAVREL_CONFIG=$root/etc/tavrel-server/server.conf
export TAVREL_DATA_DIR=$work/data
mkdir "$TAVREL_DATA_DIR"
TAVREL_LISTEN=127.0.0.1:0 "$root/usr/bin/tavrel-server" serve >"$work/serve.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$work/serve.log")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/serve.log" >&2; fail "the unpacked server did not start"; }
if command -v curl >/dev/null; then
  status=$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "http://127.0.0.1:$port/health")
else
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET /health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n' >&3
  status=$(head -n1 <&3 | cut -d' ' -f2)
  exec 3<&-
fi
[ "$status" = 200 ] || { cat "$work/serve.log" >&2; fail "GET /health answered $status"; }

# create-shop finds the same data through the same settings, next to the running server.
shop=$(TAVREL_ADMIN_PASSWORD=packaged-secret "$root/usr/bin/tavrel-server" create-shop \
         --name "Packaged Garage" --admin-name "Pat Packer" --admin-email pat@example.com 2>"$work/create.log") \
  || { cat "$work/create.log" >&2; fail "create-shop through the package"; }
[[ "$shop" =~ ^[0-9]+$ ]] || fail "create-shop printed '$shop'"
[ -n "$(find "$TAVREL_DATA_DIR" -mindepth 1 -print -quit)" ] || fail "nothing written to TAVREL_DATA_DIR"
grep -q packaged-secret "$work/serve.log" "$work/create.log" && fail "the password reached a log"

kill -TERM "$server_pid"
rc=0
wait "$server_pid" || rc=$?
server_pid=
[ "$rc" = 0 ] || { cat "$work/serve.log" >&2; fail "the server exited with $rc on SIGTERM"; }
echo "packages, their files and the unpacked server are fine"
