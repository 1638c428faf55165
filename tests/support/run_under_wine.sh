#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix $MORVANE_WINEPREFIX (the
# tests set it to a folder under the build folder), made on first use; Wine's
# messages stay quiet. The locale is zh_CN.UTF-8, so the ANSI code page is
# 936, as on a Chinese Windows, and file names keep their Chinese characters;
# when the system lacks that locale it is compiled beside the prefix.
set -euo pipefail
: "${MORVANE_WINEPREFIX:?set MORVANE_WINEPREFIX to a folder of the build}"
mkdir -p "$MORVANE_WINEPREFIX"
if ! LC_ALL=zh_CN.UTF-8 locale charmap 2>/dev/null | grep -q UTF-8; then
  export LOCPATH="$MORVANE_WINEPREFIX.locale"
  if [ ! -d "$LOCPATH/zh_CN.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8" >/dev/null 2>&1 ||
      { echo "cannot make the zh_CN.UTF-8 locale (Debian package: locales)" >&2; exit 1; }
  fi
fi
export WINEPREFIX="$MORVANE_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
exec "$wine" "$@"
