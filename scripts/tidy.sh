#!/usr/bin/env bash
# Runs clang-tidy with the checked-in .clang-tidy over the project's own C++ files of a build
# (build/, or $LUMORA_BUILD), in parallel, using the build's compile_commands.json (the `dev` and
# `ci` presets write it). With file arguments only those of them that the build compiles are
# checked; without, every project source the build compiles (not the build's generated files);
# the project's headers are checked where these files include them. Each finding is printed
# once, even when a header brings it into many files, with its path from the repository root;
# the last line counts them. Fails when there is any finding (run by ctest as test_tidy).
#   LUMORA_TIDY_JOBS  parallel clang-tidy runs (default: the number of processors)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${LUMORA_BUILD:-$here/build}
jobs=${LUMORA_TIDY_JOBS:-$(nproc)}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: no $build/compile_commands.json; configure with a preset that writes it (bash scripts/build.sh)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-tidy.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The build compiles with GCC; clang knows C++20 coroutines without GCC's switch for them.
mkdir -p "$work/db" "$work/out"
sed -e 's/ -fcoroutines\b//g' "$build/compile_commands.json" >"$work/db/compile_commands.json"

# The files to check: those given, or every file tracked in the repository, of those the build
# compiles.
if [ $# -gt 0 ]; then
  mapfile -t wanted < <(realpath "$@")
else
  mapfile -t wanted < <(cd "$here" && git ls-files -z '*.cpp' | xargs -0 realpath)
fi
mapfile -t files < <(printf '%s\n' "${wanted[@]}" |
  grep -Fxf <(grep -o '"file": "[^"]*"' "$work/db/compile_commands.json" | sed 's/"file": "//; s/"$//' | sort -u) || true)
[ ${#files[@]} -gt 0 ] || { echo "tidy: nothing to check"; exit 0; }

# The project's own headers, anchored at the root: not the build folder's generated ones.
root=$(printf '%s' "$here" | sed 's/[][\.*^$+?(){}|]/\\&/g')
filter="^$root/(app|service|launcher|session|ui|devrelay|tests|fuzz|bench)/"

start=$(date +%s)
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$jobs" -I{} sh -c \
    'out="$3/$(printf %s "$5" | tr / _).log"
     "$1" -p "$2" --quiet --header-filter="$4" "$5" >"$out" 2>&1 || echo "$5" >>"$3/failed"' \
    _ "$tidy" "$work/db" "$work/out" "$filter" {} || true

# One block per finding: its first line "path:line:col: severity: text [check]" and the lines that
# show the code under it; a block that several files brought is printed once.
cat "$work"/out/*.log 2>/dev/null | sed "s|$here/||g; s/,-warnings-as-errors\]$/]/" | awk '
  /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / {
    flush(); key = $0; block = $0 "\n"; next
  }
  /^[^ ].*:[0-9]+:[0-9]+: note: / { if (key != "") block = block $0 "\n"; next }
  /^(error|warning): / { flush(); key = $0; block = $0 "\n"; next }
  /^[0-9]+ (warnings?|errors?) generated|^Suppressed|^Use -header-filter|^Error while processing|^Found compiler error/ { next }
  { if (key != "") block = block $0 "\n" }
  function flush() {
    if (key != "" && !(key in seen)) {
      seen[key] = 1; order[++n] = block
      if (match(key, /\[[^],]+/)) checks[substr(key, RSTART + 1, RLENGTH - 1)]++
    }
    key = ""
  }
  END {
    flush()
    for (i = 1; i <= n; i++) printf "%s", order[i]
    if (n > 0) { printf "by check:"; for (c in checks) printf " %s %d", c, checks[c]; print "" }
    print n + 0 > "/dev/stderr"
  }
' 2>"$work/count"
count=$(cat "$work/count")
took=$(($(date +%s) - start))
if [ "$count" -gt 0 ]; then
  echo "tidy: $count findings in ${#files[@]} files checked (${took}s with $jobs jobs)"
  exit 1
fi
# clang-tidy failed without a finding to show (it crashed, or could not read a file).
if [ -s "$work/out/failed" ]; then
  while read -r f; do
    echo "tidy: clang-tidy failed on ${f#"$here/"}:"
    tail -n 20 "$work/out/$(printf %s "$f" | tr / _).log"
  done <"$work/out/failed"
  exit 1
fi
echo "tidy: no findings in ${#files[@]} files checked (${took}s with $jobs jobs)"
