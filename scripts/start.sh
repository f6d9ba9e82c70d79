#!/usr/bin/env bash
# Sets up and builds every program of the suite (kavir, formedit, formprint, formtool)
# and starts it on its built-in default installation (created under $KAVIR_HOME, default
# ~/.local/share/kavir, on first run). Installs the Debian packages the build needs when
# they are missing; the tests' libraries are not needed for this.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${build_packages[@]}"
generator=()
# A build folder keeps the generator it was made with; a new one uses Ninja when it is there.
[ ! -f build/CMakeCache.txt ] && command -v ninja >/dev/null && generator=(-G Ninja)
echo "Configuring the build in build/ ..."
log=$(mktemp)
if ! cmake -S . -B build "${generator[@]}" >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "start.sh: configuring the build in build/ failed (see above)." >&2
  exit 1
fi
grep -v '^-- ' "$log" || true
rm -f "$log"
echo "Building the programs ..."
cmake --build build -j "$(nproc)" --target kavir formedit formprint privdo formtool form_data
exec build/kavir "$@"
