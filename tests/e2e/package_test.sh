#!/bin/sh
# Checks the Debian package of prask: every file lies under /usr, the control
# fields are filled in (dependencies computed), lintian finds no error, the
# unpacked program is stripped, runs and edits a file, the manual page, the
# copyright and the changelog are the ones in the source tree, and the install
# rules honour a prefix and DESTDIR and strip the program, and make uninstall
# with the same PREFIX and DESTDIR removes all of it. As root with CI=true the package is also
# installed and removed with dpkg.
#
# Usage: package_test.sh [--cpack] BUILD_DIR
#   Without --cpack the .deb is the one that `make package` left in BUILD_DIR.
#   With --cpack the package is first made from BUILD_DIR (already built) into
#   BUILD_DIR/package-test; this is how ctest runs it.
# Exit status: 0 all checks passed, 1 a check failed, 77 tools missing (skip).
set -u

build_cpack=0
if [ "${1:-}" = "--cpack" ]; then
  build_cpack=1
  shift
fi
build_dir=${1:?usage: package_test.sh [--cpack] BUILD_DIR}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

for tool in dpkg-deb dpkg gzip cmake make; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not installed; skipping the package checks"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/prask-package-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM

deb_dir=$build_dir
if [ "$build_cpack" -eq 1 ]; then
  if ! command -v cpack >/dev/null 2>&1; then
    echo "cpack not installed; skipping the package checks"
    exit 77
  fi
  deb_dir=$build_dir/package-test
  rm -f "$deb_dir"/prask_*.deb
  if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$deb_dir" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
  fi
fi

set -- "$deb_dir"/prask_*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "FAIL: expected exactly one prask_*.deb in $deb_dir, found: $*"
  exit 1
fi
deb=$1
echo "checking $deb"

# --- Contents: nothing outside /usr; exactly the program and its page. ---
dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c cannot list $deb"
awk '{print $6}' "$scratch/contents" >"$scratch/paths"
while IFS= read -r path; do
  case $path in
    ./ | ./usr/*) ;;
    *) fail "package path outside /usr: $path" ;;
  esac
done <"$scratch/paths"
awk '$1 !~ /^d/ {print $6}' "$scratch/contents" | sort >"$scratch/files"
printf '%s\n' ./usr/bin/prask ./usr/share/doc/prask/changelog.gz ./usr/share/doc/prask/copyright \
  ./usr/share/man/man1/prask.1.gz >"$scratch/files.expected"
if ! cmp -s "$scratch/files" "$scratch/files.expected"; then
  fail "package files differ from the program, its manual page, copyright and changelog:"
  diff "$scratch/files.expected" "$scratch/files"
fi

# --- Control fields. ---
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = prask ] || fail "Package is '$(field Package)', not prask"
[ "$(field Version)" = 2.00 ] || fail "Version is '$(field Version)', not 2.00"
[ -n "$(field Maintainer)" ] || fail "no Maintainer field"
[ -n "$(field Description)" ] || fail "no Description field"
depends=$(field Depends)
# Computed dependencies name the shared libraries with their minimum versions.
case $depends in
  *"libc6 (>="*) ;;
  *) fail "Depends '$depends' lacks a computed libc6 dependency" ;;
esac

# --- lintian: no error (warnings are shown, not counted). ---
if command -v lintian >/dev/null 2>&1; then
  if ! lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1; then
    cat "$scratch/lintian.log"
    fail "lintian reports errors on $deb"
  elif [ -s "$scratch/lintian.log" ]; then
    cat "$scratch/lintian.log"
  fi
elif [ "${CI:-}" = true ]; then
  fail "lintian is not installed"
else
  echo "lintian not installed: not run (apt-get install lintian)"
fi

# True when the ELF file $1 still holds debug information.
has_debug_info() { LC_ALL=C readelf -S "$1" 2>/dev/null | grep -q '\.debug_'; }

# --- The unpacked program. ---
root=$scratch/root
dpkg -x "$deb" "$root" || fail "dpkg -x cannot unpack $deb"
prask=$root/usr/bin/prask
# Every shared C++ runtime library the binary needs is a dependency.
if objdump -p "$prask" | grep -q 'NEEDED.*libstdc++'; then
  case $depends in
    *libstdc++6*) ;;
    *) fail "Depends '$depends' lacks libstdc++6" ;;
  esac
fi
banner='prask INI, GRP and ICM file tool V2.00  1995.05.05'

# Runs an installed prask with /v1 and no file names: the banner and the
# usage message on standard error, nothing on standard output, status 3 (a
# wrong number of names).
check_usage_run() {
  binary=$1
  "$binary" /v1 >"$scratch/out" 2>"$scratch/err"
  rc=$?
  [ "$rc" -eq 3 ] || fail "$binary /v1 exited with $rc, not 3"
  [ ! -s "$scratch/out" ] || fail "$binary /v1 wrote to standard output: $(cat "$scratch/out")"
  printf '%s\n%s\n' "$banner" "Wrong number of parameters for INI-file" >"$scratch/err.expected"
  if ! cmp -s "$scratch/err" "$scratch/err.expected"; then
    fail "$binary /v1 wrote an unexpected standard error:"
    diff "$scratch/err.expected" "$scratch/err"
  fi
}

if [ -x "$prask" ]; then
  check_usage_run "$prask"
  ! has_debug_info "$prask" || fail "the packaged prask is not stripped"
  [ "$("$prask" --version 2>&1)" = "$banner" ] || fail "the packaged prask --version does not print the banner"
  # One real edit: the engine survives stripping and packaging.
  printf '[a]\r\nx=1\r\n' >"$scratch/t.ini"
  printf '+[a]x=2\n+[b]y=3\n' >"$scratch/t.cmd"
  (cd "$scratch" && "$prask" /! t.ini t.cmd) || fail "the unpacked prask failed an INI edit"
  printf '[a]\r\nx=2\r\n\r\n[b]\r\ny=3\r\n' >"$scratch/t.expected"
  cmp -s "$scratch/t.ini" "$scratch/t.expected" || fail "the unpacked prask edited t.ini wrongly"
else
  fail "$prask is missing or not executable"
fi

page=$root/usr/share/man/man1/prask.1.gz
if [ -f "$page" ]; then
  gzip -dc "$page" | cmp -s - "$source_dir/man/prask.1" ||
    fail "the packaged manual page differs from man/prask.1"
else
  fail "$page is missing"
fi

doc=$root/usr/share/doc/prask
cmp -s "$doc/copyright" "$source_dir/packaging/copyright" || fail "the packaged copyright differs from packaging/copyright"
if [ -f "$doc/changelog.gz" ]; then
  gzip -dc "$doc/changelog.gz" | cmp -s - "$source_dir/packaging/changelog" ||
    fail "the packaged changelog differs from packaging/changelog"
else
  fail "$doc/changelog.gz is missing"
fi

# --- Install rules with another prefix under DESTDIR, as make install runs them. ---
stage=$scratch/stage
if DESTDIR=$stage cmake --install "$build_dir" --prefix /opt/prask --strip >"$scratch/install.log" 2>&1; then
  [ -x "$stage/opt/prask/bin/prask" ] || fail "install put no prask into PREFIX/bin"
  ! has_debug_info "$stage/opt/prask/bin/prask" || fail "install put an unstripped prask into PREFIX/bin"
  [ -f "$stage/opt/prask/share/doc/prask/copyright" ] || fail "install put no copyright into PREFIX/share/doc/prask"
  [ -f "$stage/opt/prask/share/man/man1/prask.1.gz" ] ||
    fail "install put no manual page into PREFIX/share/man/man1"
  outside=$(cd "$stage" && find . -type f ! -path './opt/prask/*')
  [ -z "$outside" ] || fail "install wrote outside DESTDIR/PREFIX: $outside"
else
  cat "$scratch/install.log"
  fail "cmake --install with a prefix and DESTDIR failed"
fi

# --- make install and make uninstall with the same PREFIX and DESTDIR: the
# staging folder is empty again. ---
stage=$scratch/make-stage
if make -s -C "$source_dir" install BUILD="$build_dir" PREFIX=/opt/prask DESTDIR="$stage" \
     >"$scratch/make-install.log" 2>&1 &&
   [ -x "$stage/opt/prask/bin/prask" ] &&
   make -s -C "$source_dir" uninstall BUILD="$build_dir" PREFIX=/opt/prask DESTDIR="$stage" \
     >"$scratch/make-uninstall.log" 2>&1; then
  left=$(cd "$stage" && find . -mindepth 1)
  [ -z "$left" ] || fail "make uninstall left behind: $left"
else
  cat "$scratch/make-install.log" "$scratch/make-uninstall.log" 2>/dev/null
  fail "make install or make uninstall with a prefix and DESTDIR failed"
fi

# --- Install and remove with dpkg: only as root in CI. ---
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
  if dpkg-query -W -f='${Status}' prask 2>/dev/null | grep -q 'ok installed'; then
    fail "a prask package is installed already; not replacing it"
  elif [ -e /usr/bin/prask ]; then
    fail "/usr/bin/prask exists outside any package; not replacing it"
  else
    if dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1; then
      check_usage_run /usr/bin/prask
      [ -f /usr/share/man/man1/prask.1.gz ] || fail "dpkg -i installed no manual page"
      if dpkg -r prask >>"$scratch/dpkg.log" 2>&1; then
        [ ! -e /usr/bin/prask ] || fail "dpkg -r left /usr/bin/prask behind"
        [ ! -e /usr/share/man/man1/prask.1.gz ] || fail "dpkg -r left the manual page behind"
      else
        cat "$scratch/dpkg.log"
        fail "dpkg -r prask failed"
      fi
    else
      cat "$scratch/dpkg.log"
      fail "dpkg -i $deb failed"
    fi
  fi
else
  echo "not root with CI=true: dpkg -i and dpkg -r not tried"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "package checks passed"
