#!/usr/bin/env bash
# test_steps_check.sh UPDATER CUT_UPDATE
# The updater holds nothing of the test build of its job that cuts it at each step: not the
# environment variable that names the cut (looked for in CUT_UPDATE first, so that the check is
# known to see it). Nor does it attach to the console of the program that started it, whose
# closing would end it mid-job: AttachConsole is not among its imports.
set -euo pipefail
updater=$1 cut_update=$2
variable=QM_UPDATE_CUT_AT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Read whole before matching: grep -q would end the pipe early, and pipefail take that for a
# failure of the reader.
cut_strings=$(strings -e l "$cut_update")
updater_strings=$(strings -e l "$updater")
imports=$(i686-w64-mingw32-objdump -p "$updater")
grep -qx "$variable" <<<"$cut_strings" ||
  fail "$variable not found in $cut_update: the check cannot see it"
if grep -q "$variable" <<<"$updater_strings"; then
  fail "the updater holds $variable: the test build of its job is linked into it"
fi
if grep -qw AttachConsole <<<"$imports"; then
  fail "the updater imports AttachConsole"
fi
[ "$failures" -eq 0 ] || exit 1
echo "the updater holds no test step and attaches to no console"
