#!/usr/bin/env bash
# The layer check passes on the project's tree and catches an include of a layer above (core -> bridge), one
# the shell may not make (shell -> core), one that runs up the core's folders (base -> writes) and a core file
# outside the core's folders, in a scratch copy of the layout.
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

mkdir -p "$scratch/src/core/base" "$scratch/src/core/writes" "$scratch/src/bridge" "$scratch/src/shell" \
  "$scratch/tests/core"
printf '#include "platform/files.h"\n#include "core/base/errors.h"\n' >"$scratch/src/core/writes/fine.cpp"
printf '#include "core/writes/replace.h"\n#include "support/faulty_files.h"\n' >"$scratch/tests/core/fine_test.cpp"
"$check" "$scratch" >/dev/null || fail "a tree that keeps to its layers does not pass"

printf '#include "core/base/errors.h"\n#include "bridge/server.h"\n' >"$scratch/src/core/base/upward.cpp"
printf '#include "core/reports/reports.h"\n' >"$scratch/src/shell/window.cpp"
printf '#include "core/base/errors.h"\n#include "core/writes/replace.h"\n' >"$scratch/src/core/base/up_core.cpp"
printf '#include "core/base/errors.h"\n' >"$scratch/src/core/loose.cpp"
if output="$("$check" "$scratch")"; then fail "wrong includes passed: $output"; fi
grep -q 'src/core/base/upward.cpp:2: core includes bridge' <<<"$output" || fail "core -> bridge not named: $output"
grep -q 'src/core/base/up_core.cpp:2: core/base includes core/writes' <<<"$output" ||
  fail "core/base -> core/writes not named: $output"
grep -q "src/core/loose.cpp:1: core file outside the core's folders" <<<"$output" || fail "a loose core file not named: $output"
grep -q 'src/shell/window.cpp:1: shell includes core' <<<"$output" || fail "shell -> core not named: $output"
echo "$output"
echo "PASSED"
