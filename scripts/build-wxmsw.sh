#!/usr/bin/env bash
# Builds (or reuses) a static wxMSW 3.2 for i686-w64-mingw32 and prints its
# install prefix as the last line of stdout; everything else goes to stderr:
#
#   WX_PREFIX=$(scripts/build-wxmsw.sh)
#
# The prefix lives in ${GW_CACHE:-$HOME/.cache/gwsvc}/wxmsw-<key>, where the key
# covers the configure flags, the compiler, the mingw packages, the wx source and
# this script's version, so a toolchain update never reuses a stale library.
# A new build goes to a staging folder and is moved in only after a tiny wx
# program links against it.
#
# Environment:
#   GW_CACHE          cache root (default $HOME/.cache/gwsvc)
#   WX_BUILD_VERBOSE  1 = stream configure/make output instead of logging it
#   WX_JOBS           make -j value (default: nproc)
#   WX_KEEP_WORK      1 = keep the build folder when the build fails
set -euo pipefail

# Bump when the build recipe changes in a way the key below cannot see.
SCRIPT_VERSION=1

HOST=i686-w64-mingw32
BUILD_TRIPLET=x86_64-pc-linux-gnu
CXX_BIN=$HOST-g++   # the default (win32 thread model) variant; the program must use the same
SRC_PACKAGE=wxwidgets3.2

CONFIGURE_FLAGS=(
  "--host=$HOST" "--build=$BUILD_TRIPLET" --with-msw
  --disable-shared --disable-tests --without-subdirs --disable-all-features --enable-pch
  --enable-debug_flag
  --with-zlib=sys --without-libpng --without-libjpeg --without-libtiff --without-expat
  --without-regex --without-liblzma --without-libcurl --without-opengl --without-nanosvg
)
# Only what the program uses; each one has to be switched back on by name
# because --disable-all-features turns everything off.
ENABLED_FEATURES=(
  threads exceptions intl log cmdline datetime ffile file textbuf textfile stdpaths
  streams stopwatch longlong dynlib dynamicloader timer regkey config printfposparam
  sysoptions fontmap ole variant any dataobj clipboard button stattext statbox statbmp
  statline textctrl radiobox radiobtn checkbox choice gauge msgdlg dirdlg treectrl
  wizarddlg validators accel menus menubar tooltips loggui image xpm ico_cur uxtheme
  wxdib display imaglist mousewheel
  filedlg
)
# filedlg: every wxDirDialog pulls in wxDirDialogNameStr from dirctrlcmn.o, which
# drags in the generic dir control, which needs wxFileSelectorDefaultWildcardStr
# from the file dialog code; without it a program using wxDirDialog fails to link.
for f in "${ENABLED_FEATURES[@]}"; do CONFIGURE_FLAGS+=("--enable-$f"); done
MINGW_PACKAGES=(
  g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32 binutils-mingw-w64-i686
  mingw-w64-i686-dev mingw-w64-common libz-mingw-w64-dev
)

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${GW_CACHE:-$HOME/.cache/gwsvc}
jobs=${WX_JOBS:-$(nproc)}

log() { printf 'build-wxmsw: %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

# Everything below writes to stderr only; stdout is reserved for the prefix.
exec 3>&1 1>&2

# --- prerequisites ---------------------------------------------------------
have_prereqs() {
  command -v "$CXX_BIN" >/dev/null && command -v make >/dev/null &&
    [ -f /usr/$HOST/lib/libz.a ] && apt-cache showsrc "$SRC_PACKAGE" 2>/dev/null | grep -q '^Package:'
}
if ! have_prereqs; then
  if [ "$(id -u)" = 0 ] && [ -f "$here/install-deps.sh" ]; then
    log "toolchain or deb-src entry missing; running install-deps.sh"
    bash "$here/install-deps.sh" >&2
  fi
  have_prereqs || die "need $CXX_BIN, make, libz-mingw-w64-dev and a deb-src entry for $SRC_PACKAGE (scripts/install-deps.sh)"
fi

mkdir -p "$cache/src"

# --- source ----------------------------------------------------------------
# Debian's MSW sources are unpatched, so the upstream (+dfsg) tarball is all we need.
find_tarball() { find "$cache/src" -maxdepth 1 -name "${SRC_PACKAGE}_*.orig.tar.xz" | sort -V | tail -n 1; }
exec 8>"$cache/src/.lock"
flock 8
tarball=$(find_tarball || true)
if [ -z "$tarball" ]; then
  log "downloading the $SRC_PACKAGE source package"
  (cd "$cache/src" && apt-get source --download-only -q "$SRC_PACKAGE") >&2 ||
    die "apt-get source $SRC_PACKAGE failed"
  tarball=$(find_tarball || true)
  [ -n "$tarball" ] || die "no orig tarball after apt-get source"
fi
exec 8>&-

# --- cache key -------------------------------------------------------------
pkg_versions() {
  local p
  for p in "${MINGW_PACKAGES[@]}"; do
    printf '%s=%s\n' "$p" "$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo none)"
  done
}
key=$(
  {
    echo "script=$SCRIPT_VERSION"
    printf '%s\n' "${CONFIGURE_FLAGS[@]}"
    "$CXX_BIN" -v 2>&1 | grep -E '^(Target|Thread model|gcc version)'
    pkg_versions
    basename "$tarball"
  } | sha256sum | cut -c1-16
)
prefix=$cache/wxmsw-$key
marker=$prefix/.gwsvc-complete
config_name=$HOST-msw-unicode-static-3.2

is_complete() { [ -f "$marker" ] && [ -x "$prefix/bin/wx-config" ]; }

exec 9>"$cache/wxmsw-$key.lock"
if ! flock -n 9; then
  log "another build of wxmsw-$key is running; waiting for it"
  flock 9
fi

if is_complete; then
  log "reusing $prefix"
  echo "$prefix" >&3
  exit 0
fi

# --- build -----------------------------------------------------------------
# Leftovers of builds that were killed half-way (we hold the lock, so no one
# else is using them).
rm -rf "$cache/.wxmsw-$key".*
work=$(mktemp -d "$cache/.wxmsw-$key.XXXXXX")
cleanup() {
  local rc=$?
  if [ "$rc" != 0 ] && [ "${WX_KEEP_WORK:-0}" = 1 ]; then
    log "kept the build folder $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
buildlog=$work/build.log
run_logged() {
  if [ "${WX_BUILD_VERBOSE:-0}" = 1 ]; then
    "$@"
  elif ! "$@" >>"$buildlog" 2>&1; then
    log "failed: $*"
    tail -n 60 "$buildlog" >&2
    return 1
  fi
}

start=$(date +%s)
log "building wxMSW into $prefix (key $key, -j$jobs)"
tar -C "$work" -xJf "$tarball"
srcdir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'wxWidgets-*' | head -n 1)
[ -n "$srcdir" ] || die "unexpected tarball layout: $tarball"
mkdir -p "$work/build"
log "configure"
(cd "$work/build" && run_logged "$srcdir/configure" --prefix="$prefix" "${CONFIGURE_FLAGS[@]}")
# A feature that configure drops silently (missing dependency) would only show
# up at the program's link time; catch it here.
setup_h=$(find "$work/build/lib/wx/include" -name setup.h | head -n 1)
for sym in wxUSE_DIRDLG wxUSE_FILEDLG wxUSE_WIZARDDLG wxUSE_CLIPBOARD wxUSE_TEXTCTRL wxUSE_OLE wxUSE_THREADS; do
  grep -Eq "^#define $sym 1" "$setup_h" || die "configure left $sym off (see $buildlog)"
done
log "make -j$jobs"
(cd "$work/build" && run_logged make -j"$jobs")
log "install (staging)"
(cd "$work/build" && run_logged make install DESTDIR="$work/stage")
staged=$work/stage$prefix
[ -f "$staged/lib/wx/config/$config_name" ] || die "staged install lacks lib/wx/config/$config_name"

# --- smoke link ------------------------------------------------------------
log "smoke link"
cat >"$work/smoke.cpp" <<'EOF'
#include <wx/wx.h>
#include <wx/wizard.h>
#include <wx/dirdlg.h>
#if !wxDEBUG_LEVEL
#error "asserts must stay compiled in"
#endif
class SmokeApp : public wxApp {
public:
    bool OnInit() override {
        // Default arguments on purpose: they reference the data symbols that
        // pull in the dir control code.
        wxDirDialog d(nullptr);
        wxWizard *w = new wxWizard(nullptr);
        w->Destroy();
        return false;
    }
};
wxIMPLEMENT_APP(SmokeApp);
EOF
staged_config=("$staged/lib/wx/config/$config_name" --prefix="$staged")
# shellcheck disable=SC2046
run_logged "$CXX_BIN" -std=gnu++17 -O0 -o "$work/smoke.exe" "$work/smoke.cpp" \
  $("${staged_config[@]}" --cxxflags) $("${staged_config[@]}" --libs core,base) \
  -static -static-libgcc -static-libstdc++ ||
  die "smoke link failed; not installing"
dlls=$("$HOST-objdump" -p "$work/smoke.exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for d in $dlls; do
  case $d in
    libstdc++*|libgcc*|libwinpthread*|zlib*|libz*) die "smoke exe imports $d; static linking is broken" ;;
  esac
done

# --- swap in ---------------------------------------------------------------
rm -rf "$prefix"
mv "$staged" "$prefix"
# bin/wx-config is an absolute symlink into $prefix, so it is valid only now.
ln -sfn "$prefix/lib/wx/config/$config_name" "$prefix/bin/wx-config"
"$prefix/bin/wx-config" --libs core,base >/dev/null || die "installed wx-config does not run"
{
  echo "key=$key"
  echo "source=$(basename "$tarball")"
  echo "built=$(date -u +%Y-%m-%dT%H:%M:%SZ)"
} >"$marker"
log "done in $(( $(date +%s) - start )) s"
echo "$prefix" >&3
