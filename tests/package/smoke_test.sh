#!/usr/bin/env bash
# Installs the packages of DEBS on this machine, uses them, removes them and
# checks that nothing of them is left:
#   tests/package/smoke_test.sh DEBS SOURCE_DIR
# As root (apt-get). Refuses to run when dorv or dorv-desktop is installed
# already, so it never takes away packages it did not install.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "Skipped: installing packages takes root."
  exit 77
fi
debs="$(cd "$1" && pwd)"
source_dir="$(cd "$2" && pwd)"
dorv_deb=$(ls "$debs"/dorv_*.deb)
desktop_deb=$(ls "$debs"/dorv-desktop_*.deb)
fail() { echo "FAIL: $*" >&2; exit 1; }
for package in dorv dorv-desktop; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed"; then
    fail "$package is installed already; remove it before this test"
  fi
done

# Lintian: warnings are allowed, errors are not.
lintian --tag-display-limit 0 "$dorv_deb" "$desktop_deb" >"$debs/lintian.txt" 2>&1 || true
if grep -E '^E: ' "$debs/lintian.txt"; then fail "lintian reports errors ($debs/lintian.txt)"; fi

work="$(mktemp -d "${TMPDIR:-/tmp}/dorv-package-test-XXXXXX")"
# python-is-python3 comes with dorv; take it away again only if it was not there before.
had_python_link=0
dpkg-query -W -f='${Status}' python-is-python3 2>/dev/null | grep -q "install ok installed" && had_python_link=1
installed=0
cleanup() {
  if ((installed)); then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq dorv dorv-desktop >/dev/null 2>&1 || true
    ((had_python_link)) || DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq python-is-python3 >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
installed=1
apt-get install -y -qq "$dorv_deb" "$desktop_deb" >"$work/apt-install.txt" 2>&1 || { cat "$work/apt-install.txt"; fail "apt-get install"; }
dpkg -L dorv dorv-desktop | sort -u >"$work/files.txt"
# What the packages hold (a system that excludes documentation may not unpack all of it).
for deb in "$dorv_deb" "$desktop_deb"; do dpkg-deb -c "$deb"; done | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort -u >"$work/contents.txt"

version=$(sed -n 's/^project(dorv VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ "$(/usr/bin/dorv --version)" = "dorv $version" ] || fail "dorv --version: $(/usr/bin/dorv --version)"
for file in /usr/bin/dorv /usr/bin/dorv-desktop /usr/share/man/man1/dorv.1.gz /usr/share/man/man1/dorv-run.1.gz \
            /usr/share/man/man1/dorv-desktop.1.gz /usr/share/bash-completion/completions/dorv \
            /usr/share/zsh/vendor-completions/_dorv /usr/share/fish/vendor_completions.d/dorv.fish \
            /usr/share/applications/dorv-desktop.desktop; do
  grep -qx "$file" "$work/contents.txt" || fail "$file is not in the packages"
done
if grep -v -e '^/usr' -e '^$' "$work/contents.txt"; then fail "files outside /usr"; fi
if grep -q '^/usr/local' "$work/contents.txt"; then fail "files under /usr/local"; fi

# Debian's python3 imports both packages from the package's folder, nowhere else.
cd "$work"
/usr/bin/python3 -I -c 'import dorv, dorv_cli, sys
assert dorv.__file__.startswith("/usr/lib/python3/dist-packages/"), dorv.__file__
assert dorv_cli.__file__.startswith("/usr/lib/python3/dist-packages/"), dorv_cli.__file__
print(dorv.__version__)' >"$work/python-version.txt" || fail "python3 -c 'import dorv'"
[ "$(cat "$work/python-version.txt")" = "$version" ] || fail "dorv.__version__ is $(cat "$work/python-version.txt")"

# The demo's analysis from a copy, with nothing but the system's programs on the PATH.
cp -R "$source_dir/examples/demo" "$work/demo"
rm -rf "$work/demo/.dorv"
env -i HOME="$work" PATH=/usr/bin:/bin /usr/bin/dorv run -r "$work/demo" >"$work/run.txt" 2>&1 || { cat "$work/run.txt"; fail "dorv run on the demo"; }
env -i HOME="$work" PATH=/usr/bin:/bin /usr/bin/dorv status -r "$work/demo" >/dev/null || fail "the demo is out of date after its run"
env -i HOME="$work" PATH=/usr/bin:/bin /usr/bin/dorv tree -r "$work/demo" >/dev/null || fail "dorv tree on the demo"
# Warm starts import the script server from the installed package.
env -i HOME="$work" PATH=/usr/bin:/bin /usr/bin/dorv run -r "$work/demo" --warm --no-record >"$work/warm.txt" 2>&1 || { cat "$work/warm.txt"; fail "dorv run --warm on the demo"; }
# python -m dorv_cli is the same program.
(cd "$work/demo" && env -i HOME="$work" PATH=/usr/bin:/bin python -m dorv_cli status >/dev/null) || fail "python -m dorv_cli status"

# The manual pages and the completion read as installed.
page=/usr/share/man/man1/dorv-run.1.gz
if ! [ -e "$page" ]; then
  dpkg-deb -x "$dorv_deb" "$work/unpacked"
  page="$work/unpacked$page"
fi
MANWIDTH=100 man -l -P cat "$page" 2>/dev/null | grep -q -- '--changed' || fail "man dorv-run"
bash -c 'source /usr/share/bash-completion/completions/dorv
COMP_WORDS=(dorv ru); COMP_CWORD=1; _dorv; [ "${COMPREPLY[*]}" = run ]' || fail "bash completion of 'dorv ru'"

desktop_version=$(env -i HOME="$work" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen /usr/bin/dorv-desktop --version 2>/dev/null)
case "$desktop_version" in *"$version") ;; *) fail "dorv-desktop --version: $desktop_version" ;; esac

# Removed, nothing of them is left.
cd /
installed=0
apt-get remove --purge -y -qq dorv dorv-desktop >"$work/apt-remove.txt" 2>&1 || { cat "$work/apt-remove.txt"; fail "apt-get remove"; }
((had_python_link)) || apt-get remove --purge -y -qq python-is-python3 >/dev/null 2>&1 || true
for package in dorv dorv-desktop; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed"; then fail "$package is still installed"; fi
done
left=0
while read -r path; do
  [ -z "$path" ] && continue
  # Folders of the system (/usr/bin, /usr/share/man/man1, ...) stay; our own must go.
  if [ -e "$path" ] && ! [ -d "$path" ]; then echo "left: $path" >&2; left=1; fi
  case "$path" in
    /usr/lib/python3/dist-packages/dorv|/usr/lib/python3/dist-packages/dorv_cli|/usr/share/dorv-desktop|/usr/share/doc/dorv|/usr/share/doc/dorv-desktop)
      if [ -e "$path" ]; then echo "left: $path" >&2; left=1; fi ;;
  esac
done <"$work/files.txt"
((left == 0)) || fail "files of the packages are left after their removal"
echo "The packages installed, worked and were removed."
