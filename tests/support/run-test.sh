#!/bin/sh
# Runs one test program under Wine; its verdict is the program's own.
# Usage: run-test.sh <wine> <report.xml> <program.exe> [arguments...]
# A program can end by a signal after all its tests have passed, in the exit handlers of the system's libraries:
# - SIGKILL: Wine kills a program that has not ended a second after its last thread went, and Mesa's exit waits for
#   its shader cache's thread, which runs at the lowest priority and which a busy machine can hold past that second;
# - SIGSEGV or SIGABRT: a thread of those libraries that Wine does not know (Mesa's rasteriser or cache threads)
#   faults while the process ends; Wine reports no Windows exception for it.
# Such a program has passed when its report is whole and says that every test passed. Any other end keeps its own
# answer: a fault in the program's own code is a Windows exception, which Wine reports and which ends the program
# with its own exit code.
wine=$1
report=$2
shift 2
rm -f "$report"
"$wine" "$@" "--gtest_output=xml:$report"
rc=$?
case $rc in
  134) signal=SIGABRT ;;
  137) signal=SIGKILL ;;
  139) signal=SIGSEGV ;;
  *) exit "$rc" ;;
esac
if [ -f "$report" ] && grep -q '</testsuites>' "$report" && grep -q '<testsuites [^>]*failures="0"' "$report" &&
   grep -q '<testsuites [^>]*errors="0"' "$report"; then
  echo "run-test: the program ended by $signal at its end, after its whole report that every test passed"
  exit 0
fi
exit "$rc"
