#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks what it installs, and runs the unpacked
# perennia-cli as a person without write access to the program's folder: its data folder must come into
# being in the user's data home.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; exit 1; }
package=$(ls "$scratch"/out/perennia_*.deb)
echo "package: $(basename "$package") ($(du -h "$package" | cut -f1))"

listing=$(dpkg-deb -c "$package" | awk '{print $6}')
for expected in ./usr/bin/Perennia ./usr/bin/perennia-cli ./usr/share/applications/perennia.desktop \
                ./usr/share/icons/hicolor/scalable/apps/perennia.svg ./usr/share/doc/perennia/README.md \
                ./usr/share/doc/perennia/built-in-tables.md; do
  grep -qx "$expected" <<<"$listing" || { echo "missing from the package: $expected"; echo "$listing"; exit 1; }
done
if grep -v '^\./usr/' <<<"$listing" | grep -qv '^\./$'; then
  echo "the package installs outside /usr:"; grep -v '^\./usr/' <<<"$listing"; exit 1
fi
depends=$(dpkg-deb -f "$package" Depends)
for library in libqt6widgets6 libcurl4; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done

root="$scratch/root"
dpkg-deb -x "$package" "$root"
chmod -R a+rX "$root"
# A person runs the installed program: as root (CI), drop to nobody, for whom the program's folder is not
# writable; otherwise take the write permission away from the unpacked folder.
run_as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
  else
    "$@"
  fi
}
if [ "$(id -u)" -ne 0 ]; then chmod a-w "$root/usr/bin"; fi
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT

check_home() { # HOME XDG_DATA_HOME EXPECTED_FOLDER
  mkdir -p "$1"
  if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 "$1"; fi
  local out
  out=$(run_as_user env -i PATH=/usr/bin:/bin HOME="$1" ${2:+XDG_DATA_HOME="$2"} \
        "$root/usr/bin/perennia-cli" portfolios 2>&1) || { echo "perennia-cli failed: $out"; exit 1; }
  [ -d "$3" ] || { echo "no data folder at $3 (HOME=$1 XDG_DATA_HOME=$2): $out"; exit 1; }
  [ ! -e "$root/usr/bin/PerenniaData" ] || { echo "a data folder was made beside the installed program"; exit 1; }
  grep -q '^name,holdings,market_value,current$' <<<"$out" || { echo "unexpected output: $out"; exit 1; }
}
check_home "$scratch/home" "" "$scratch/home/.local/share/Perennia"
check_home "$scratch/home2" "$scratch/home2/xdg" "$scratch/home2/xdg/Perennia"
echo "the package installs under /usr and its perennia-cli keeps its data in the user's data home"
