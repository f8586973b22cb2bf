# Sourced by the setup's and the portable copy's tests: check <what> <command>. A failed check prints how its
# command ended and what it said, and counts in $failures. Output goes through a file in $scratch, never a pipe:
# Wine's services, started by whichever wine call finds no server, keep the output they inherit open.
failures=0
check() {
  local status=0
  eval "$2" >"$scratch/check.out" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1 (status $status)"
    sed 's/^/    /' "$scratch/check.out"
    failures=$((failures + 1))
  fi
}
