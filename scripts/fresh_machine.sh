#!/usr/bin/env bash
# A fresh machine for real: a minimal Debian root made with mmdebstrap, this checkout's
# commit cloned into it, and the README's two commands run there by chroot. The first
# must install what it needs, build the programs and start the launcher (driven by a key
# script that leaves the file selector at once); the second must pass the tests. Nothing
# installed on this machine reaches inside the root. Needs root (or sudo) and mmdebstrap.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo -E bash "$0" "$@"; fi
command -v mmdebstrap >/dev/null || { apt-get update -qq; apt-get install -y -qq mmdebstrap; }

commit=$(git rev-parse HEAD)
work=$(mktemp -d /tmp/kavir-fresh.XXXXXX)
root=$work/root
cleanup() {
  for m in dev/pts dev proc; do umount "$root/$m" 2>/dev/null || true; done
  # KAVIR_FRESH_KEEP=1 keeps the root for a look inside.
  [ "${KAVIR_FRESH_KEEP:-}" = 1 ] && echo "kept: $root" || rm -rf "$work"
}
trap cleanup EXIT

echo "== a minimal Debian root in $root"
mmdebstrap --quiet --variant=apt bookworm "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone --quiet --no-checkout "$(pwd)" "$root/src/kavir"
git -C "$root/src/kavir" checkout --quiet "$commit"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  TERM=dumb LANG=C.UTF-8 bash -c "$1"; }

echo "== first command: bash scripts/start.sh"
printf '{dump}{Esc}' > "$root/tmp/keys"
in_root 'cd /src/kavir && KAVIR_KEYS=/tmp/keys KAVIR_SCREEN=/tmp/screen bash scripts/start.sh'
if ! grep -q 'Reports in C:\\KAVIR\\DAT\\' "$root/tmp/screen"; then
  echo "the launcher did not show the file selector:" >&2
  cat "$root/tmp/screen" >&2
  exit 1
fi
for program in kavir formedit formprint privdo formtool; do
  [ -x "$root/src/kavir/build/$program" ] || [ -x "$root/src/kavir/build/$program/$program" ] ||
    { echo "start.sh did not build $program" >&2; exit 1; }
done
echo "== second command: bash scripts/test.sh"
in_root 'cd /src/kavir && bash scripts/test.sh'
echo "== the fresh machine passed"
