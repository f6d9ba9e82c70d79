#!/usr/bin/env bash
# Builds every program of the suite (kavir, formedit, formprint, formtool) and its
# installation data, and starts it on its built-in default installation
# (created under $KAVIR_HOME, default ~/.local/share/kavir, on first run).
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target kavir formedit formprint formtool form_data >/dev/null
exec build/kavir "$@"
