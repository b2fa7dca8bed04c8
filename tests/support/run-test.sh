#!/bin/sh
# Runs one test program under Wine; its verdict is the program's own.
# Usage: run-test.sh <wine> <report.xml> <program.exe> [arguments...]
# Wine kills a program that has not ended a second after its last thread went. The exit handlers of the system's
# libraries run in that second, and Mesa's waits for its shader cache's thread, which runs at the lowest priority:
# on a busy machine a program was killed so after all its tests had passed. A program killed after its report says
# that every test passed has passed; any other end keeps its own answer.
wine=$1
report=$2
shift 2
rm -f "$report"
"$wine" "$@" "--gtest_output=xml:$report"
rc=$?
if [ "$rc" -eq 137 ] && [ -f "$report" ] && grep -q '<testsuites [^>]*failures="0"' "$report" &&
   grep -q '<testsuites [^>]*errors="0"' "$report"; then
  echo "run-test: Wine killed the program at its end, after its report that every test passed"
  exit 0
fi
exit "$rc"
