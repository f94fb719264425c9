#!/bin/sh
# The ".orbs" file as other programs see it, and the tool's round trip.
#   cli_check.sh ZT-ORBS FIXTURES-DIR
set -eu
tool="$1"
fixtures="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

input="$fixtures/gamess/water_cis_saps.out"
if [ -f "$input" ]; then
  "$tool" make "$dir/w.orbs" "$input"
else
  "$tool" make "$dir/w.orbs"
fi

head=$(head -c 6 "$dir/w.orbs" | od -An -tx1 | tr -s ' ' | sed 's/^ //; s/ $//')
if [ "$head" != "4f 72 62 73 78 da" ]; then
  echo "first six bytes: $head"
  exit 1
fi

python3 - "$dir/w.orbs" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
payload = zlib.decompress(data[4:])
n, = struct.unpack("<q", payload[:8])
assert n == len(payload) - 8, (n, len(payload))
version, minimum = struct.unpack("<dd", payload[8:24])
assert (version, minimum) == (1.5, 1.4), (version, minimum)
PY

"$tool" resave "$dir/w.orbs" "$dir/b.orbs"
"$tool" resave "$dir/b.orbs" "$dir/c.orbs"
cmp "$dir/b.orbs" "$dir/c.orbs"

"$tool" info "$dir/c.orbs" > "$dir/info.json"
python3 - "$dir/info.json" <<'PY'
import json, sys
info = json.load(open(sys.argv[1]))
assert info["version"] == 1.5, info["version"]
assert len(info["rows"]) == 19, info["rows"]
PY

# A standard output that cannot take the summary is a failure with the system's reason.
if [ -w /dev/full ]; then
  if "$tool" info "$dir/c.orbs" > /dev/full 2> "$dir/err"; then
    echo "a failed write of standard output gave status 0"
    exit 1
  fi
  grep -qF "zt-orbs: cannot write standard output: No space left on device" "$dir/err"
fi

printf 'Orbs' > "$dir/bad.orbs"
if "$tool" info "$dir/bad.orbs" > /dev/null 2> "$dir/err"; then
  echo "a bad file was read"
  exit 1
fi
grep -qF "Cannot read file '$dir/bad.orbs'" "$dir/err"

# A decompression bomb is refused with its reason: the size its data states.
python3 - "$dir/bomb.orbs" <<'PY'
import struct, sys, zlib
open(sys.argv[1], "wb").write(b"Orbs" + zlib.compress(struct.pack("<q", 1 << 40) + struct.pack("<dd", 1.5, 1.4) + bytes(1 << 16), 9))
PY
if "$tool" info "$dir/bomb.orbs" > /dev/null 2> "$dir/err"; then
  echo "a bomb was read"
  exit 1
fi
grep -qF "Cannot read file '$dir/bomb.orbs'" "$dir/err"
grep -qF "states 1099511627776 bytes" "$dir/err" || { cat "$dir/err"; exit 1; }

# Stored counts changed in a document of a real output: the summary says "damaged" and the
# message names the counts.  The calculation's atom list is found by its bytes: its two version
# doubles, the count of 20, then the first atom's Int64 length and the same two doubles; the
# water run's MO list by its counts (10 electrons, none in the core, 5 and 5 occupied, 7 functions).
dvb="$fixtures/qchem/dvb_td.out"
water="$fixtures/qchem/water_cis.out"
if [ -f "$dvb" ] && [ -f "$water" ]; then
  "$tool" make "$dir/dvb.orbs" "$dvb"
  "$tool" make "$dir/water.orbs" "$water"
  python3 - "$dir" <<'PY'
import struct, sys, zlib
d = sys.argv[1]
def load(name):
    raw = zlib.decompress(open(f"{d}/{name}", "rb").read()[4:])
    return bytearray(raw[8:8 + struct.unpack("<q", raw[:8])[0]])
def save(name, p):
    open(f"{d}/{name}", "wb").write(b"Orbs" + zlib.compress(struct.pack("<q", len(p)) + bytes(p), 9))
p = load("dvb.orbs")
head = struct.pack("<dd", 1.4, 1.4)
at = p.find(head + struct.pack("<i", 20))
assert at > 0 and p[at + 28:at + 44] == head, at
count = at + 16
q = bytearray(p); struct.pack_into("<i", q, count, 21); save("atoms21.orbs", q)
length = count + 4
for _ in range(6):
    length += 8 + struct.unpack_from("<q", p, length)[0]
q = bytearray(p); struct.pack_into("<q", q, length, struct.unpack_from("<q", p, length)[0] - 1); save("atom7cut.orbs", q)
p = load("water.orbs")
at = p.find(struct.pack("<5i", 10, 0, 5, 5, 7))
assert at > 0
struct.pack_into("<i", p, at + 16, 6); save("basis6.orbs", p)
PY
  for case in "atoms21:the atom list states 21 atoms, it holds 20." \
              "atom7cut:the atom list states 20 atoms, it holds 7." \
              "basis6:6 basis functions for 7 orbitals."; do
    name=${case%%:*}
    said=${case#*:}
    "$tool" info "$dir/$name.orbs" > "$dir/info.json" 2> "$dir/err"
    python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["damaged"] is True, sys.argv[1]' "$dir/info.json"
    grep -qF "$said" "$dir/err" || { echo "$name:"; cat "$dir/err"; exit 1; }
  done
  "$tool" info "$dir/dvb.orbs" > "$dir/info.json"
  python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["damaged"] is False' "$dir/info.json"
fi

# A full disk: the save fails with the system's reason, and the device stays a device.
if [ -c /dev/full ]; then
  if "$tool" resave "$dir/c.orbs" /dev/full 2> "$dir/err"; then
    echo "a save to a full disk succeeded"
    exit 1
  fi
  grep -qF "No space left on device" "$dir/err" || { cat "$dir/err"; exit 1; }
  [ -c /dev/full ]
fi
echo "zt-orbs command-line check passed"
