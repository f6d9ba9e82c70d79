# The Debian packages the suite needs, in one list for start.sh, test.sh and CI, and the
# function that installs the missing ones. Sourced, not run.
# cairo and the DejaVu fonts draw the PDF printer's pages.
build_packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libcairo2-dev fonts-dejavu-core)
# poppler reads the printed PDFs back; cupsd, lp and the socket backend (in "cups") make
# a real print server for the tests; enscript and nano are the benchmarks' yardsticks.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev tmux python3 poppler-utils
               cups cups-daemon cups-client enscript nano)
# The fuzz targets are built with clang.
fuzz_packages=(clang libclang-rt-14-dev)

# ensure_packages NAME...: installs with apt-get the packages that are not installed yet,
# saying which; as root directly, otherwise through sudo.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing the packages this machine lacks: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Not root and no sudo: install these first: ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}
