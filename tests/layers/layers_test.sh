#!/usr/bin/env bash
# The layer check passes on the project's tree and catches an include of a layer above (core -> bridge) and
# one the shell may not make (shell -> core), in a scratch copy of the layout.
# Usage: layers_test.sh <project folder>
set -euo pipefail
project="$(cd "$1" && pwd)"
check="$project/scripts/check-layers"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

"$check" "$project" || fail "the project's own tree does not pass"

mkdir -p "$scratch/src/core" "$scratch/src/bridge" "$scratch/src/shell" "$scratch/tests/core"
printf '#include "platform/files.h"\n#include "core/errors.h"\n' >"$scratch/src/core/fine.cpp"
printf '#include "core/errors.h"\n#include "support/faulty_files.h"\n' >"$scratch/tests/core/fine_test.cpp"
"$check" "$scratch" >/dev/null || fail "a tree that keeps to its layers does not pass"

printf '#include "core/errors.h"\n#include "bridge/server.h"\n' >"$scratch/src/core/upward.cpp"
printf '#include "core/reports.h"\n' >"$scratch/src/shell/window.cpp"
if output="$("$check" "$scratch")"; then fail "wrong includes passed: $output"; fi
grep -q 'src/core/upward.cpp:2: core includes bridge' <<<"$output" || fail "core -> bridge not named: $output"
grep -q 'src/shell/window.cpp:1: shell includes core' <<<"$output" || fail "shell -> core not named: $output"
echo "$output"
echo "PASSED"
