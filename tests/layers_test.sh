#!/usr/bin/env bash
# scripts/layers --check on a copy of runtime/ given one function declared in
# devices/ and defined in graphics/: the check fails and names it. Defined in
# devices/ it passes, and so does a declaration in core/above.h, the one way
# up, defined in lifecycle/.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp -r "$src/runtime" "$tmp/runtime"
rt="$tmp/runtime"
printf 'namespace fbrt {\nint misplaced_probe(int a, int b);\n}\n' >"$rt/devices/probe.h"
printf 'namespace fbrt {\nint misplaced_probe(int x, int y) { return x + y; }\n}\n' \
  >"$rt/graphics/probe.cpp"
if out="$("$src/scripts/layers" --check "$rt")"; then
  echo "the check passed a function declared in devices/ and defined in graphics/:"
  echo "$out"
  exit 1
fi
want="devices/probe.h:2: fbrt::misplaced_probe is declared here and defined in graphics"
if ! grep -qF "$want" <<<"$out"; then
  echo "the check failed without saying: $want"
  echo "$out"
  exit 1
fi

mv "$rt/graphics/probe.cpp" "$rt/devices/probe.cpp"
printf 'namespace fbrt::above {\nint probe_up();\n}\n' >>"$rt/core/above.h"
printf 'namespace fbrt::above {\nint probe_up() { return 0; }\n}\n' >"$rt/lifecycle/probe.cpp"
"$src/scripts/layers" --check "$rt" >/dev/null || {
  echo "the check failed with every definition at home or behind core/above.h:"
  "$src/scripts/layers" --check "$rt"
  exit 1
}
echo "a misplaced definition fails the check; at home, or behind core/above.h, it passes"
