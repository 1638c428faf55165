#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a throw-away root and checks that a
# desktop finds the program, its menu entry and its icon where it looks for them.
set -euo pipefail
build="$1"
source="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/morvane_*.deb)
dpkg-deb --info "$deb" > "$work/info"
root="$work/root"
dpkg-deb -x "$deb" "$root"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$root/usr/bin/morvane" ] || fail "no executable in /usr/bin"
[ -f "$root/usr/share/applications/morvane.desktop" ] || fail "no desktop entry"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/morvane.png" ] || fail "no 48 px icon"
[ -f "$root/usr/share/icons/hicolor/256x256/apps/morvane.png" ] || fail "no 256 px icon"
file "$root/usr/share/icons/hicolor/256x256/apps/morvane.png" | grep -q "256 x 256" || fail "256 px icon has another size"
[ -f "$root/usr/share/morvane/ruffle/ruffle.js" ] || fail "no Flash player loader"
ls "$root"/usr/share/morvane/ruffle/*.wasm >/dev/null 2>&1 || fail "no Flash player core"
[ -f "$root/usr/share/morvane/ruffle/LICENSE_MIT" ] && [ -f "$root/usr/share/morvane/ruffle/LICENSE_APACHE" ] || fail "no Flash player licences"
desktop-file-validate "$root/usr/share/applications/morvane.desktop" || fail "desktop entry does not validate"
grep -q '^Name=Morvane$' "$root/usr/share/applications/morvane.desktop" || fail "desktop entry name"
grep -q '^Icon=morvane$' "$root/usr/share/applications/morvane.desktop" || fail "desktop entry icon"
for dep in libqt6webenginewidgets6 libqt6multimedia6 libxtst6 fonts-wqy-zenhei gstreamer1.0-plugins-ugly; do
  grep -q "Depends:.*$dep" "$work/info" || fail "package does not depend on $dep"
done
echo "package ok: $(basename "$deb")"
