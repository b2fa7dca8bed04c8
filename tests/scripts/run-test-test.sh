#!/usr/bin/env bash
# The test runner's verdicts, with a stand-in for Wine that writes a report and ends as told.
# Usage: run-test-test.sh path/to/run-test.sh
set -uo pipefail
RUNNER="$(realpath "${1:?usage: run-test-test.sh path/to/run-test.sh}")"
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
failed=0

# The stand-in: "program" is <report: pass, fail, error or none>:<end: a code or kill>.
cat >"$SCRATCH/wine" <<'WINE'
#!/usr/bin/env bash
program=$1
report=${!#}
report=${report#--gtest_output=xml:}
case ${program%%:*} in
  pass) echo '<testsuites tests="3" failures="0" disabled="0" errors="0" time="1" name="AllTests">' >"$report" ;;
  fail) echo '<testsuites tests="3" failures="1" disabled="0" errors="0" time="1" name="AllTests">' >"$report" ;;
  error) echo '<testsuites tests="3" failures="0" disabled="0" errors="1" time="1" name="AllTests">' >"$report" ;;
esac
end=${program#*:}
[ "$end" = kill ] && kill -KILL $$
exit "$end"
WINE
chmod +x "$SCRATCH/wine"

cases=(
  "pass:0|0|a program that passes"
  "fail:1|1|a program whose tests fail"
  "pass:kill|0|killed after its report that every test passed"
  "fail:kill|137|killed after its report of a failure"
  "error:kill|137|killed after its report of an error"
  "none:kill|137|killed before its report"
  "pass:3|3|a report of passes and an exit code of its own"
)
for c in "${cases[@]}"; do
    IFS='|' read -r program want name <<<"$c"
    (cd "$SCRATCH" && sh "$RUNNER" "$SCRATCH/wine" report.xml "$program" --gtest_color=no) >/dev/null 2>&1
    got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: $name: exit $got, want $want"
        failed=1
    fi
done

# A report left by an earlier run does not answer for this one.
echo '<testsuites tests="3" failures="0" disabled="0" errors="0" time="1" name="AllTests">' >"$SCRATCH/report.xml"
(cd "$SCRATCH" && sh "$RUNNER" "$SCRATCH/wine" report.xml "none:kill") >/dev/null 2>&1
got=$?
if [ "$got" -ne 137 ]; then
    echo "FAIL: an old report: exit $got, want 137"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "every verdict as expected"
exit "$failed"
