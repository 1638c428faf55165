#!/usr/bin/env bash
# The GBK tables of the Windows flavour (code page 936 of the system, under
# Wine) against those of this machine (iconv): the same dump, byte for byte.
#   compare_gbk_tables.sh <host gbk_table_dump> <windows gbk_table_dump.exe>
set -euo pipefail
host="$1"
windows="$2"
if [ -z "$host" ] || [ ! -x "$host" ]; then
  echo "no host GBK table dump ('$host'): configure with -DMORVANE_HOST_GBK_TABLE_DUMP=<Linux build>/tests/platform/gbk_table_dump" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$host" "$work/host.bin"
(cd "$work" && bash "$(dirname "$0")/../../support/run_under_wine.sh" "$windows" windows.bin)
if cmp -s "$work/host.bin" "$work/windows.bin"; then
  echo "GBK tables: the same ($(stat -c %s "$work/host.bin") bytes)"
  exit 0
fi
python3 - "$work/host.bin" "$work/windows.bin" <<'PY'
import sys
a, b = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
print("available:", chr(a[0]), chr(b[0]))
def table(d, at): return [d[at + 2*i] | d[at + 2*i + 1] << 8 for i in range(0x10000)]
for name, at in (("cp936 -> UTF-16", 1), ("UTF-16 -> cp936", 1 + 0x20000)):
    x, y = table(a, at), table(b, at)
    diff = [i for i in range(0x10000) if x[i] != y[i]]
    print(f"{name}: {len(diff)} differ", " ".join(f"{i:04X}:{x[i]:04X}/{y[i]:04X}" for i in diff[:24]))
print("dump sizes", len(a), len(b))
PY
exit 1
