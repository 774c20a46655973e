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

# A lab's three machines, their participants tested through a protocol, put into one
# dataset by exporting each history into it in turn; the validator accepts it. An
# export of a session the dataset holds already is refused, naming it, and leaves the
# dataset as it was.
for machine in 1 2 3; do
  mkdir "machine$machine"
  (cd "machine$machine" && "$fixture" --machine "$machine" &&
   "$program" --export-bids ../lab --author "A. Researcher")
done
"$validator" lab --ignoreNiftiHeaders | tee lab-validator.txt
for expected in sub-01/ses-1 sub-01/ses-2 sub-02/ses-1 sub-03/ses-1 sub-04/beh; do
  [ -d "lab/$expected" ] || { echo "bids: the merged dataset lacks $expected"; exit 1; }
done
[ "$(grep -c '^sub-' lab/participants.tsv)" -eq 4 ] || { echo "bids: not four participants:"; cat lab/participants.tsv; exit 1; }
grep -q $'^ses-2\t' lab/sub-01/sub-01_sessions.tsv || { echo "bids: sub-01's second session is not listed"; exit 1; }
before=$(cd lab && find . -type f | sort | xargs sha256sum)
# Machine 2's history exported again (an evening's export with nothing new) adds
# nothing and changes nothing; another history of the same participants' sessions
# is refused, naming them, and leaves the dataset as it was.
(cd machine2 && "$program" --export-bids ../lab > again.txt) ||
  { echo "bids: machine 2's history exported again was refused"; exit 1; }
grep -q "^kbr_dorin: 0 answers written" machine2/again.txt || { echo "bids: exported again:"; cat machine2/again.txt; exit 1; }
mkdir other2
(cd other2 && "$fixture" --machine 2)
if (cd other2 && "$program" --export-bids ../lab 2> refused.txt); then
  echo "bids: another history's export of machine 2's sessions was taken"; exit 1
fi
grep -q "holds sub-01 ses-2, sub-03 ses-1 already" other2/refused.txt ||
  { echo "bids: the clash is not named:"; cat other2/refused.txt; exit 1; }
after=$(cd lab && find . -type f | sort | xargs sha256sum)
[ "$before" = "$after" ] || { echo "bids: the refused export changed the dataset"; exit 1; }
echo "bids: three machines' histories merged into one dataset the validator accepts; the same again changes nothing; a clash refused"

# A dataset versioned with DataLad: made by datalad create, each export saved; its
# saved files are git-annex's links, which the next export reads and replaces.
command -v datalad > /dev/null || { echo "bids: no datalad (scripts/install-deps.sh installs it)"; exit 1; }
{
  export GIT_AUTHOR_NAME=kbr GIT_AUTHOR_EMAIL=kbr@localhost GIT_COMMITTER_NAME=kbr GIT_COMMITTER_EMAIL=kbr@localhost
  datalad -l error create versioned > /dev/null
  for machine in 1 2 3; do
    (cd "machine$machine" && "$program" --export-bids ../versioned --author "A. Researcher")
    datalad -l error save -d versioned -m "machine $machine" > /dev/null
  done
  [ "$(grep -c '^sub-' versioned/participants.tsv)" -eq 4 ] || { echo "bids: DataLad: not four participants"; exit 1; }
  [ -z "$(git -C versioned status --porcelain)" ] || { echo "bids: DataLad: left unsaved"; git -C versioned status; exit 1; }
  "$validator" versioned --ignoreNiftiHeaders | tee versioned-validator.txt
  echo "bids: a DataLad dataset took three machines' exports, saved after each"
}
