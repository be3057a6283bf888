#!/usr/bin/env bash
# run-tests.sh [CTEST ARGS...]
# Runs the tests of both builds (build/native, build/win32) in one ctest, as many at a time as
# there are cores: the native ones as they are, the Windows ones under tools/wine-harness.sh,
# each in a sandbox of its own. One line a test, the output of each that fails, one summary, then
# what the failing ones said in short (tools/failure-digest.sh).
# Builds nothing (make test builds first); CTEST ARGS choose tests, e.g. -R e2e.
set -euo pipefail
cd "$(dirname "$0")/.."

# One project over both builds, so that one scheduler runs them side by side.
printf 'subdirs(native win32)\n' >build/CTestTestfile.cmake
# ctest's own result lines pad every name with dots to the longest one (some are hundreds of
# characters long): shown here as count, result, time, name; its "Start" lines not at all.
# The test programs' cases are listed beforehand, side by side (tools/discover-tests.cmake); where
# that fails, ctest lists them again and says why.
status=0
tools/wine-harness.sh build/win32/wine bash -c '
  find build/win32 -name "*]_include.cmake" -print0 |
    xargs -0 -r -P "$(nproc)" -I{} cmake -DINCLUDE={} -P tools/discover-tests.cmake >/dev/null 2>&1
  exec ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"' run-tests "$@" |
  sed -E -e '/^ +Start +[0-9]+: /d' \
    -e 's/^( *[0-9]+\/[0-9]+) Test +#[0-9]+: (.*[^ .]) \.+ *(\**[A-Za-z][^*]*[^ ]) +([0-9.]+) sec$/\1  \3 \4 s  \2/' || status=$?
# After the summary, the failures once more in short: the end of the output is what a CI page
# shows first.
if [ "$status" -ne 0 ]; then tools/failure-digest.sh build/Testing; fi
exit "$status"
