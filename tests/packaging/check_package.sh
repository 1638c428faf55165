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
app_id=com.example.morvane.Morvane
desktop="$root/usr/share/applications/$app_id.desktop"
[ -f "$desktop" ] || fail "no desktop entry named after the application id"
[ -f "$root/usr/share/icons/hicolor/48x48/apps/morvane.png" ] || fail "no 48 px icon"
[ -f "$root/usr/share/icons/hicolor/256x256/apps/morvane.png" ] || fail "no 256 px icon"
file "$root/usr/share/icons/hicolor/256x256/apps/morvane.png" | grep -q "256 x 256" || fail "256 px icon has another size"
# The audio library is a module the executable loads from its private library folder.
sound_module="$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/morvane/libmorvane_sound.so"
[ -f "$sound_module" ] || fail "no sound module in the multiarch library folder"
grep -q ', stripped' <<<"$(file "$sound_module")" || fail "packaged sound module is not stripped"
grep -q 'libQt6Multimedia' <<<"$(readelf -d "$sound_module")" || fail "sound module does not link the audio library"
if grep -q 'libQt6Multimedia' <<<"$(readelf -d "$root/usr/bin/morvane")"; then fail "the executable links the audio library itself"; fi
# So is the HTTP library of the Flash bridge.
http_module="$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/morvane/libmorvane_http.so"
[ -f "$http_module" ] || fail "no HTTP module in the multiarch library folder"
grep -q ', stripped' <<<"$(file "$http_module")" || fail "packaged HTTP module is not stripped"
grep -q 'libcurl' <<<"$(readelf -d "$http_module")" || fail "HTTP module does not link the HTTP library"
if grep -q 'libcurl' <<<"$(readelf -d "$root/usr/bin/morvane")"; then fail "the executable links the HTTP library itself"; fi
[ -f "$root/usr/share/morvane/ruffle/ruffle.js" ] || fail "no Flash player loader"
ls "$root"/usr/share/morvane/ruffle/*.wasm >/dev/null 2>&1 || fail "no Flash player core"
[ -f "$root/usr/share/morvane/ruffle/LICENSE_MIT" ] && [ -f "$root/usr/share/morvane/ruffle/LICENSE_APACHE" ] || fail "no Flash player licences"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
grep -q '^Name=Morvane$' "$desktop" || fail "desktop entry name"
grep -q '^Icon=morvane$' "$desktop" || fail "desktop entry icon"
grep -q '^StartupWMClass=Morvane$' "$desktop" || fail "desktop entry names no window class"

# The executable ships stripped; its debug info stays in the build folder, and the packaged
# executable's debug link and build ID must lead to that copy.
# (Outputs go through variables: under pipefail an early-exiting grep -q could fail the pipe.)
bin="$root/usr/bin/morvane"
sections=$(readelf -S -W "$bin")
if grep -qE '\.debug_|\.symtab' <<<"$sections"; then fail "packaged executable carries debug info or symbols"; fi
grep -q ', stripped' <<<"$(file "$bin")" || fail "packaged executable is not stripped"
[ -f "$build/morvane.debug" ] || fail "no morvane.debug in the build folder"
grep -q '\.debug_info' <<<"$(readelf -S -W "$build/morvane.debug")" || fail "morvane.debug holds no debug info"
grep -q 'morvane\.debug' <<<"$(readelf -p .gnu_debuglink "$bin" 2>/dev/null)" || fail "packaged executable has no debug link to morvane.debug"
build_id() { readelf -n "$1" | sed -n 's/.*Build ID: *//p'; }
[ -n "$(build_id "$bin")" ] && [ "$(build_id "$bin")" = "$(build_id "$build/morvane.debug")" ] ||
  fail "morvane.debug belongs to another build of the executable"

# Software centres read the metainfo; the tree check also finds its launchable among the
# installed desktop entries. Warnings count as failures.
metainfo="$source/packaging/$app_id.metainfo.xml"
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not the application id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
appstreamcli validate --no-net "$metainfo" || fail "metainfo does not validate"
cmp -s "$metainfo" "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "package does not carry the metainfo"
appstreamcli validate-tree --no-net "$root" || fail "installed metainfo does not match the installed files"
provided=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo")
[ -n "$provided" ] && [ -x "$root/usr/bin/$provided" ] || fail "metainfo names binary '$provided', which the package lacks"

for dep in libqt6webenginewidgets6 libqt6multimedia6 libxtst6 fonts-wqy-zenhei gstreamer1.0-plugins-ugly; do
  grep -q "Depends:.*$dep" "$work/info" || fail "package does not depend on $dep"
done
# Debian's own checks: any error or warning fails.
[ -f "$root/usr/share/man/man1/morvane.1.gz" ] || fail "no manual page"
[ -f "$root/usr/share/doc/morvane/changelog.gz" ] || fail "no changelog"
grep -q '^Section: web$' "$work/info" || grep -q '^ *Section: web$' "$work/info" || fail "package section is not web"
lintian --fail-on error,warning --no-tag-display-limit "$deb" || fail "lintian"
echo "package ok: $(basename "$deb")"
