#!/usr/bin/env bash
# Prepares a Debian 12 machine for the Windows cross build and the Wine test runs:
#   - installs the MinGW-w64 (posix threads) compilers, Wine, Xvfb and CMake if missing,
#   - fetches Debian's glew source package (adding a deb-src entry if there is none),
#   - builds GLEW for x86_64-w64-mingw32 as a DLL (glew32.dll + import library)
#     into an install prefix: one copy of GLEW's global flags and entry points
#     shared by the plug-in module and the test executables,
#   - builds libpng and libjpeg-turbo from Debian's source packages as static
#     MinGW libraries (the host's PNG and JPEG codecs; zlib is Debian's
#     libz-mingw-w64-dev) into <GLEW_PREFIX>/../codecs-mingw.
#
# Usage: scripts/windows-deps.sh [GLEW_PREFIX]
#   GLEW_PREFIX defaults to <repo>/build-deps/glew-mingw; the unpacked sources go
#   next to it (<GLEW_PREFIX>/../glew-src, ../codecs-src). Safe to run again: every
#   step that is already done is skipped. Never prompts (works with CI=true and no stdin).
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=${1:-"$repo_root/build-deps/glew-mingw"}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
src_root=$(dirname "$prefix")/glew-src
codecs_prefix=$(dirname "$prefix")/codecs-mingw
codecs_src=$(dirname "$prefix")/codecs-src

export DEBIAN_FRONTEND=noninteractive
exec </dev/null

log() { printf '[windows-deps] %s\n' "$*"; }
die() { printf '[windows-deps] error: %s\n' "$*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "must run as root (it installs Debian packages and edits apt sources)"

# What the cross build and the Wine runs need. winex11 loads the X extension
# libraries and libGL at run time, so they are named explicitly instead of
# relying on wine's Recommends (which would also drag in a few hundred MB of
# audio, printing and scanning stacks that the tests never touch).
packages=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    binutils-mingw-w64-x86-64
    wine wine64 libwine
    libgl1 libgl1-mesa-dri libglx-mesa0
    libxrandr2 libxinerama1 libxcursor1 libxi6 libxrender1 libxcomposite1 libxxf86vm1
    xvfb xauth
    cmake make googletest libstb-dev libz-mingw-w64-dev
    dpkg-dev
)

# --- deb-src entry for bookworm main ------------------------------------------
have_bookworm_src() {
    apt-get indextargets --format '$(CREATED_BY) $(RELEASE) $(COMPONENT)' 2>/dev/null \
        | grep -Eq '^Sources (bookworm|stable) main$'
}

add_bookworm_src() {
    local d822 one_line
    # deb822 style (the default on Debian 12 images): copy URIs and Signed-By of the
    # stanza that already serves "deb ... bookworm main".
    d822=$(awk '
        function flush() {
            if (types ~ /(^| )deb( |$)/ && suites ~ /(^| )bookworm( |$)/ && comps ~ /(^| )main( |$)/ && uris != "" && !done) {
                print "Types: deb-src"; print "URIs: " uris; print "Suites: bookworm"; print "Components: main"
                if (signed != "") print "Signed-By: " signed
                done = 1
            }
            types = suites = comps = uris = signed = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]*#/ { next }
        tolower($1) == "types:"      { $1 = ""; types = $0 " " }
        tolower($1) == "uris:"       { $1 = ""; sub(/^ +/, ""); uris = $0 }
        tolower($1) == "suites:"     { $1 = ""; suites = $0 " " }
        tolower($1) == "components:" { $1 = ""; comps = $0 " " }
        tolower($1) == "signed-by:"  { $1 = ""; sub(/^ +/, ""); signed = $0 }
        END { flush() }
    ' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    if [ -n "$d822" ]; then
        printf '%s\n' "$d822" > /etc/apt/sources.list.d/debian-src.sources
        log "added /etc/apt/sources.list.d/debian-src.sources"
        return
    fi
    # One-line style: mirror the first "deb [opts] URI bookworm ... main" line.
    one_line=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
        | grep -E '^[[:space:]]*deb[[:space:]]' | grep -E '[[:space:]]bookworm[[:space:]]' \
        | grep -E '[[:space:]]main([[:space:]]|$)' | head -n1 || true)
    if [ -n "$one_line" ]; then
        printf '%s\n' "$one_line" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /; s/[[:space:]]+main([[:space:]].*)?$/ main/' \
            > /etc/apt/sources.list.d/debian-src.list
        log "added /etc/apt/sources.list.d/debian-src.list"
        return
    fi
    cat > /etc/apt/sources.list.d/debian-src.sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    log "added default /etc/apt/sources.list.d/debian-src.sources"
}

glew_src_dir() {
    local d
    for d in "$src_root"/glew-*/; do
        [ -f "$d/src/glew.c" ] && [ -f "$d/include/GL/glew.h" ] && { printf '%s\n' "${d%/}"; return 0; }
    done
    return 1
}

stamp="$prefix/.glew-mingw-stamp"
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar
glew_built() {
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want_stamp" ] \
        && [ -f "$prefix/bin/glew32.dll" ] && [ -f "$prefix/lib/libglew32.dll.a" ] \
        && [ -f "$prefix/include/GL/glew.h" ]
}
# The stamp names the compiler version, which is only known once it is installed.
want_stamp="recipe=3 $("$cc" -dumpfullversion 2>/dev/null || echo none)"

codecs_stamp="$codecs_prefix/.codecs-mingw-stamp"
codecs_built() {
    [ -f "$codecs_stamp" ] && [ "$(cat "$codecs_stamp")" = "$want_codecs_stamp" ] \
        && [ -f "$codecs_prefix/lib/libpng16.a" ] && [ -f "$codecs_prefix/lib/libjpeg.a" ] \
        && [ -f "$codecs_prefix/include/png.h" ] && [ -f "$codecs_prefix/include/jpeglib.h" ]
}
want_codecs_stamp="recipe=1 $("$cc" -dumpfullversion 2>/dev/null || echo none)"
# One unpacked source tree of a Debian source package (Debian's patches applied).
pkg_src_dir() { # package, file that marks the tree
    local d
    for d in "$codecs_src"/"$1"-*/; do
        [ -f "$d/$2" ] && { printf '%s\n' "${d%/}"; return 0; }
    done
    return 1
}

# Add the deb-src entry before the (single) apt-get update when a source is needed.
if { ! glew_built && ! glew_src_dir >/dev/null; } \
    || { ! codecs_built && { ! pkg_src_dir libpng1.6 png.c >/dev/null || ! pkg_src_dir libjpeg-turbo jdapimin.c >/dev/null; }; }; then
    have_bookworm_src || add_bookworm_src
fi

apt_updated=0
apt_update_once() {
    if [ "$apt_updated" -eq 0 ]; then
        log "apt-get update"
        apt-get update -q -o DPkg::Lock::Timeout=600 >/dev/null
        apt_updated=1
    fi
}

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    apt_update_once
    log "installing: ${missing[*]}"
    apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 -o DPkg::Lock::Timeout=600 \
        -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
        "${missing[@]}" >/dev/null
else
    log "all Debian packages present"
fi

command -v "$cc" >/dev/null || die "$cc not found after installing packages"
want_stamp="recipe=3 $("$cc" -dumpfullversion)"
want_codecs_stamp="recipe=1 $("$cc" -dumpfullversion)"

build_glew() {

if ! src=$(glew_src_dir); then
    apt_update_once
    mkdir -p "$src_root"
    log "apt-get source glew -> $src_root"
    # apt drops privileges to _apt for downloads and warns when that user cannot
    # write here; download as root instead.
    (cd "$src_root" && apt-get source -q -o APT::Sandbox::User=root glew >/dev/null)
    src=$(glew_src_dir) || die "glew source not found under $src_root after apt-get source"
fi
log "building GLEW from $src"

start=$(date +%s)
rm -rf "$prefix/include" "$prefix/lib" "$prefix/bin" "$stamp"
mkdir -p "$prefix/include/GL" "$prefix/lib/cmake/glew" "$prefix/bin"
obj=$(mktemp -d)
trap 'rm -rf "$obj"' EXIT

# GLEW_BUILD exports GLEW's functions and data from the DLL; users compile
# without GLEW_STATIC and import them. glew.c uses no C runtime and brings its
# own DLL entry point, so it links without one (as GLEW's own MinGW build does).
"$cc" -O2 -DGLEW_BUILD -DGLEW_NO_GLU -I"$src/include" -c "$src/src/glew.c" -o "$obj/glew.o"
"$cc" -shared -nostdlib -o "$prefix/bin/glew32.dll" "$obj/glew.o" \
    -Wl,--out-implib,"$prefix/lib/libglew32.dll.a" -lopengl32 -lgdi32 -luser32 -lkernel32
cp "$src"/include/GL/*.h "$prefix/include/GL/"

# The two GLEW utilities are handy for looking at what Wine offers (pixel
# formats, extensions) without writing code; they sit next to glew32.dll.
ldflags=(-static-libgcc "$prefix/lib/libglew32.dll.a" -lglu32 -lopengl32 -lgdi32 -luser32)
for tool in glewinfo visualinfo; do
    if [ -f "$src/src/$tool.c" ]; then
        "$cc" -O2 -I"$src/include" "$src/src/$tool.c" -o "$prefix/bin/$tool.exe" "${ldflags[@]}"
    fi
done

version=$(sed -n 's/^VERSION_MAJOR[[:space:]]*//p;' "$src/config/version" 2>/dev/null | head -n1).$(
          sed -n 's/^VERSION_MINOR[[:space:]]*//p;' "$src/config/version" 2>/dev/null | head -n1).$(
          sed -n 's/^VERSION_MICRO[[:space:]]*//p;' "$src/config/version" 2>/dev/null | head -n1)
case "$version" in
    *[0-9].*[0-9].*[0-9]) ;;
    *) version=$(basename "$src" | sed 's/^glew-//') ;;
esac

# A package config so that find_package(GLEW) (module or config mode) yields a
# GLEW::GLEW target: the DLL with its import library, opengl32 attached.
cat > "$prefix/lib/cmake/glew/glew-config.cmake" <<'EOF'
get_filename_component(_glew_mingw_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET GLEW::GLEW)
  add_library(GLEW::GLEW SHARED IMPORTED)
  set_target_properties(GLEW::GLEW PROPERTIES
    IMPORTED_CONFIGURATIONS RELEASE
    IMPORTED_LOCATION "${_glew_mingw_prefix}/bin/glew32.dll"
    IMPORTED_LOCATION_RELEASE "${_glew_mingw_prefix}/bin/glew32.dll"
    IMPORTED_IMPLIB "${_glew_mingw_prefix}/lib/libglew32.dll.a"
    IMPORTED_IMPLIB_RELEASE "${_glew_mingw_prefix}/lib/libglew32.dll.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_glew_mingw_prefix}/include"
    INTERFACE_LINK_LIBRARIES "opengl32")
endif()
if(NOT TARGET GLEW::glew)
  add_library(GLEW::glew INTERFACE IMPORTED)
  set_target_properties(GLEW::glew PROPERTIES INTERFACE_LINK_LIBRARIES GLEW::GLEW)
endif()
set(GLEW_INCLUDE_DIRS "${_glew_mingw_prefix}/include")
set(GLEW_LIBRARIES GLEW::GLEW)
unset(_glew_mingw_prefix)
EOF
cat > "$prefix/lib/cmake/glew/glew-config-version.cmake" <<EOF
set(PACKAGE_VERSION "$version")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
if(NOT CMAKE_SIZEOF_VOID_P STREQUAL "8")
  set(PACKAGE_VERSION "\${PACKAGE_VERSION} (64-bit)")
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
EOF

printf '%s\n' "$want_stamp" > "$stamp"
log "GLEW $version built into $prefix in $(( $(date +%s) - start )) s"
}

build_codecs() {
    local png jpeg start obj f
    mkdir -p "$codecs_src"
    for f in "libpng1.6 png.c" "libjpeg-turbo jdapimin.c"; do
        set -- $f
        if ! pkg_src_dir "$1" "$2" >/dev/null; then
            apt_update_once
            log "apt-get source $1 -> $codecs_src"
            (cd "$codecs_src" && apt-get source -q -o APT::Sandbox::User=root "$1" >/dev/null)
        fi
    done
    png=$(pkg_src_dir libpng1.6 png.c) || die "libpng source not found under $codecs_src"
    jpeg=$(pkg_src_dir libjpeg-turbo jdapimin.c) || die "libjpeg-turbo source not found under $codecs_src"
    start=$(date +%s)
    rm -rf "$codecs_prefix/include" "$codecs_prefix/lib" "$codecs_stamp"
    mkdir -p "$codecs_prefix/include" "$codecs_prefix/lib"
    obj=$(mktemp -d)

    # libpng: the library sources with the configuration libpng ships prebuilt
    # (every feature on, no hardware-specific optimisations).
    log "building libpng from $png"
    cp "$png/scripts/pnglibconf.h.prebuilt" "$obj/pnglibconf.h"
    for f in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans \
             pngwio pngwrite pngwtran pngwutil; do
        "$cc" -O2 -I"$obj" -I"$png" -c "$png/$f.c" -o "$obj/$f.o"
    done
    "$ar" rcs "$codecs_prefix/lib/libpng16.a" "$obj"/png*.o
    cp "$png/png.h" "$png/pngconf.h" "$obj/pnglibconf.h" "$codecs_prefix/include/"

    # libjpeg-turbo: its own CMake build, static, without the SIMD parts (they
    # need an assembler Debian's MinGW toolchain does not bring).
    log "building libjpeg-turbo from $jpeg"
    cmake -S "$jpeg" -B "$obj/jpeg" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$obj/jpeg-install" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
        -DWITH_JAVA=OFF >/dev/null
    cmake --build "$obj/jpeg" -j"${VESK_JOBS:-4}" --target jpeg-static >/dev/null
    cp "$obj/jpeg/libjpeg.a" "$codecs_prefix/lib/libjpeg.a"
    cp "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" "$obj/jpeg/jconfig.h" "$codecs_prefix/include/"
    rm -rf "$obj"

    printf '%s\n' "$want_codecs_stamp" > "$codecs_stamp"
    log "libpng and libjpeg-turbo built into $codecs_prefix in $(( $(date +%s) - start )) s"
}

if glew_built; then
    log "GLEW for MinGW already built in $prefix"
else
    build_glew
fi
if codecs_built; then
    log "libpng and libjpeg-turbo for MinGW already built in $codecs_prefix"
else
    build_codecs
fi
