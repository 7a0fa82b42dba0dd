#!/bin/sh
# A short deterministic run of the ISO reader fuzzer from genisoimage seeds.
set -eu
fuzzer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/A/B/C" "$work/tree/Sub Dir" "$work/corpus"
head -c 9000 /dev/zero | tr '\0' 'x' > "$work/tree/1ST_READ.BIN"
echo deep > "$work/tree/A/B/C/DEEP.TXT"
echo long > "$work/tree/LongFileName.data"
echo nested > "$work/tree/Sub Dir/Nested Name.txt"
for options in "" "-R"; do
  name=seed$(echo "$options" | tr -d ' -')
  genisoimage -quiet -no-pad $options -o "$work/$name.iso" "$work/tree" 2>/dev/null
  # Drop the 16 system-area blocks: the input starts at the descriptor.
  tail -c +32769 "$work/$name.iso" > "$work/corpus/$name"
done
exec "$fuzzer" -runs=30000 -seed=1 -max_len=65536 -artifact_prefix=./iso_reader_fuzz- "$work/corpus"
