#!/bin/sh
# Bad documents under an address-space limit: each is refused with the tool's message and exit
# status 1, and a good document still loads.
#   bad_input_check.sh ZT-ORBS FIXTURES-DIR LIMIT-KB
set -eu
tool="$1"
fixtures="$2"
limit="$3"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

input="$fixtures/gamess/water_cis_saps.out"
if [ -f "$input" ]; then
  "$tool" make "$dir/good.orbs" "$input"
else
  "$tool" make "$dir/good.orbs"
fi

python3 - "$dir" <<'PY'
import gzip, os, struct, sys, zlib
d = sys.argv[1]
good = open(os.path.join(d, "good.orbs"), "rb").read()
payload = zlib.decompress(good[4:])[8:]
def put(name, data):
    open(os.path.join(d, "bad_" + name), "wb").write(data)
put("empty", b"")
put("three", b"Orb")
put("tag", b"Orbs")
put("garbage", b"Orbs" + bytes(range(200)))
put("half", good[: len(good) // 2])
put("minus_one", good[:-1])
flipped = bytearray(good)
flipped[len(good) // 3] ^= 0x20
put("flipped", bytes(flipped))
put("gzip", gzip.compress(good))
put("huge_length", b"Orbs" + zlib.compress(struct.pack("<q", 1 << 62) + bytes(64), 9))
blob = bytearray(struct.pack("<q", len(payload)) + payload)
blob[24:32] = struct.pack("<q", 1 << 40)  # row 3's byte count
put("blob_past_end", b"Orbs" + zlib.compress(bytes(blob), 9))
PY
if [ -f "$fixtures/gamess/water_mp2.out" ]; then cp "$fixtures/gamess/water_mp2.out" "$dir/bad_output"; fi

for f in "$dir"/bad_*; do
  status=0
  (ulimit -v "$limit"; "$tool" info "$f") > /dev/null 2> "$dir/err" || status=$?
  if [ "$status" -ne 1 ]; then
    echo "$f: exit status $status"
    cat "$dir/err"
    exit 1
  fi
  grep -qF "Cannot read file '$f'" "$dir/err"
done
(ulimit -v "$limit"; "$tool" info "$dir/good.orbs") > /dev/null
echo "zt-orbs bad input check passed"
