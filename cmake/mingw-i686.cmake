# Toolchain for the 32-bit Windows build with Debian's mingw-w64 cross compiler.
#
#   WX_PREFIX=$(scripts/build-wxmsw.sh)
#   cmake -S . -B build-win32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DWX_PREFIX="$WX_PREFIX"
#
# WX_PREFIX may also come from the environment. With it on CMAKE_FIND_ROOT_PATH,
# find_package(wxWidgets 3.2 COMPONENTS core base) finds $WX_PREFIX/bin/wx-config
# by itself: when cross compiling FindwxWidgets looks for wx-config only inside
# the root path, so the host's wxGTK wx-config is never picked up. Passing only
# -DwxWidgets_CONFIG_EXECUTABLE=$WX_PREFIX/bin/wx-config is NOT enough (CMake
# 3.25): wx-config is used, but wx/version.h is then searched with the root path
# applied and not found. Without WX_PREFIX the Windows build finds no wxWidgets.
#
# Executables are linked fully static (libgcc, libstdc++ and all) so they
# import only Windows' own DLLs and run in a bare Wine prefix.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLET i686-w64-mingw32)

# The default (win32 thread model) compilers, the ones scripts/build-wxmsw.sh builds
# wxMSW with: the -posix variant's libstdc++ is a different build, and wx and the
# program must share one. (No std::thread/std::mutex with this model.)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
find_program(CMAKE_AR ${MINGW_TRIPLET}-ar)
find_program(CMAKE_RANLIB ${MINGW_TRIPLET}-ranlib)
find_program(CMAKE_OBJDUMP ${MINGW_TRIPLET}-objdump)
find_program(CMAKE_STRIP ${MINGW_TRIPLET}-strip)

if(NOT WX_PREFIX AND DEFINED ENV{WX_PREFIX})
  set(WX_PREFIX "$ENV{WX_PREFIX}")
endif()
set(WX_PREFIX "${WX_PREFIX}" CACHE PATH "Install prefix of the static wxMSW (scripts/build-wxmsw.sh)")

# The toolchain file is read again for try_compile projects; hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WX_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
if(WX_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${WX_PREFIX}")
endif()
# Host tools (code generators, python) from the host; headers and libraries only
# from the cross roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

