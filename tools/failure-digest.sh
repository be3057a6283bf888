#!/usr/bin/env bash
# failure-digest.sh TESTING_DIR
# What the tests that failed in the last ctest run said, in a few lines each, from ctest's own
# logs in TESTING_DIR/Temporary: every test program's failure messages (with the test case and
# the trace around them), the case a test program was in when it was stopped (a timeout), and
# for a script its last lines. run-tests.sh prints it after the summary, so that the end of a
# long run's output, which is often all a CI page keeps, still says why.
set -euo pipefail
dir=$1/Temporary
failed=$dir/LastTestsFailed.log
[ -s "$failed" ] || exit 0

echo
echo "What the failing tests said (all of it is in $dir/LastTest.log):"
cut -d: -f2- "$failed" | awk -v limit=40 '
  FNR == NR { wanted[$0] = 1; next }
  match($0, /^[0-9]+\/[0-9]+ Testing: /) {
    name = substr($0, RLENGTH + 1); keep = (name in wanted); inside = 0; next
  }
  !keep { next }
  /^Output:$/ { getline; inside = 1; n = 0; delete lines; next }
  inside && /^<end of output>$/ {
    inside = 0
    print "---- " name
    shown = 0; failing = 0; case_name = ""; printed_case = ""; last_run = ""; ended = 0
    for (i = 1; i <= n; i++) {
      line = lines[i]
      if (line ~ /^\[ RUN +\]/) last_run = line
      if (line ~ /^\[==========\] .* ran\./) ended = 1
    }
    for (i = 1; i <= n && shown < limit; i++) {
      line = lines[i]
      if (line ~ /^\[ RUN +\]/) case_name = line
      if (line ~ /: Failure$/ || line ~ /^run-driver: /) {
        if (case_name != printed_case) { print case_name; printed_case = case_name; shown++ }
        failing = 1
      } else if (line ~ /^\[/) {
        failing = 0
      }
      if (failing) { print line; shown++ }
    }
    if (last_run != "" && !ended) { print "stopped in: " last_run; shown++ }
    if (shown == 0) for (i = (n > 15 ? n - 14 : 1); i <= n; i++) print lines[i]
    next
  }
  inside { lines[++n] = $0 }
' - "$dir/LastTest.log"
