#!/usr/bin/env bash
# The BIDS export of a known history, checked by the BIDS validator (npm
# bids-validator 1.x, installed into the build folder at its first run).
#   tests/bids/validate.sh BUILD_DIR PROGRAM FIXTURE
set -euo pipefail
build=$(realpath "$1")
program=$(realpath "$2")
fixture=$(realpath "$3")
modules="$build/bids-validator"
validator="$modules/node_modules/.bin/bids-validator"
if [ ! -x "$validator" ]; then
  mkdir -p "$modules"
  (cd "$modules" && npm install --no-audit --no-fund --silent bids-validator@1.15.0)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$fixture"
"$program" --export-bids dataset --participant 01 --author "A. Researcher" --author "B. Assistant"
# No errors (warnings are said, not failed on); the answers all there; the lab's
# authors, so that the validator has nothing to say of them.
"$validator" dataset --ignoreNiftiHeaders | tee validator.txt
if grep -q "TOO_FEW_AUTHORS" validator.txt; then
  echo "bids: the validator finds too few authors"; exit 1
fi
rows=$(cat dataset/sub-01/beh/*_beh.tsv | grep -vc '^trial')
[ "$rows" -eq 52 ] || { echo "bids: $rows answers in the dataset, 52 kept"; exit 1; }
echo "bids: the dataset of 52 answers (4 of them a PVT-B) passes the validator"
