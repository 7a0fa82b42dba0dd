#!/bin/sh
# A short deterministic run of the TA parser fuzzer from written seeds.
set -eu
fuzzer=$1
seeds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$seeds" "$work"
exec "$fuzzer" -runs=10000 -seed=1 -max_len=4096 -artifact_prefix=./ta_parser_fuzz- "$work"
