#!/usr/bin/env bash
# The test runner's verdicts, with a stand-in for Wine that writes a report and ends as told.
# Usage: run-test-test.sh path/to/run-test.sh
set -uo pipefail
RUNNER="$(realpath "${1:?usage: run-test-test.sh path/to/run-test.sh}")"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
failed=0

# The stand-in: "program" is <report>:<end>. The report: pass, fail or error (whole), cut (the passing report's
# opening without the rest, as a program ended while writing it leaves it) or none. The end: an exit code, a
# signal (KILL, SEGV, ABRT) that ends the stand-in itself, or exception (Wine's report of an unhandled page fault
# and the exit code it gives the program, 0xC0000005's low byte).
cat >"$SCRATCH/wine" <<'WINE'
#!/usr/bin/env bash
program=$1
report=${!#}
report=${report#--gtest_output=xml:}
head='<?xml version="1.0" encoding="UTF-8"?>'
whole() {
  printf '%s\n<testsuites tests="3" failures="%s" disabled="0" errors="%s" time="1" name="AllTests">\n' "$head" "$1" "$2"
  printf '  <testsuite name="T" tests="3" failures="%s" errors="%s">\n  </testsuite>\n</testsuites>\n' "$1" "$2"
}
case ${program%%:*} in
  pass) whole 0 0 >"$report" ;;
  fail) whole 1 0 >"$report" ;;
  error) whole 0 1 >"$report" ;;
  cut) whole 0 0 | head -c 150 >"$report" ;;
esac
end=${program#*:}
case $end in
  KILL | SEGV | ABRT) kill -s "$end" $$ ;;
  exception)
    echo "wine: Unhandled page fault on read access to 00000000 at address 00401000 (thread 0024)" >&2
    exit 5 ;;
esac
exit "$end"
WINE
chmod +x "$SCRATCH/wine"

cases=(
  "pass:0|0|a program that passes"
  "fail:1|1|a program whose tests fail"
  "pass:3|3|a report of passes and an exit code of its own"
  "pass:exception|5|a Windows exception after a passing report"
  "none:exception|5|a Windows exception before the report"
)
for signal in KILL:137 SEGV:139 ABRT:134; do
  name=${signal%%:*}
  code=${signal#*:}
  cases+=(
    "pass:$name|0|SIG$name after a whole report that every test passed"
    "cut:$name|$code|SIG$name after a cut report"
    "fail:$name|$code|SIG$name after a report of a failure"
    "error:$name|$code|SIG$name after a report of an error"
    "none:$name|$code|SIG$name before the report"
  )
done
for c in "${cases[@]}"; do
  IFS='|' read -r program want name <<<"$c"
  (cd "$SCRATCH" && rm -f report.xml && sh "$RUNNER" "$SCRATCH/wine" report.xml "$program" --gtest_color=no) \
    >"$SCRATCH/out" 2>&1
  got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $name: exit $got, want $want"
    failed=1
  fi
  # A passing end by a signal names the signal in the log.
  if [ "$want" -eq 0 ] && [ "${program#*:}" != 0 ] && ! grep -q "SIG${program#*:}" "$SCRATCH/out"; then
    echo "FAIL: $name: the log does not name the signal"
    failed=1
  fi
done

# A report left by an earlier run does not answer for this one.
(cd "$SCRATCH" && rm -f report.xml && sh "$RUNNER" "$SCRATCH/wine" report.xml "pass:0") >/dev/null 2>&1
(cd "$SCRATCH" && sh "$RUNNER" "$SCRATCH/wine" report.xml "none:SEGV") >/dev/null 2>&1
got=$?
if [ "$got" -ne 139 ]; then
  echo "FAIL: an old report: exit $got, want 139"
  failed=1
fi

[ "$failed" -eq 0 ] && echo "every verdict as expected"
exit "$failed"
