# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, so
# std::thread and std::mutex work).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# GLEW comes from scripts/windows-deps.sh; point GLEW_MINGW_ROOT (cache variable or
# environment variable) at its prefix if it is not the default
# <repo>/build-deps/glew-mingw. find_package(GLEW) then yields GLEW::GLEW: the
# glew32.dll import library with opengl32 attached (one GLEW for the whole process).
#
# Programs are linked with the GCC, C++ and winpthread runtimes inside them, so
# the .exe/.dll files run under Wine without any MinGW DLL copied next to them.
# Tests run through scripts/wine-run.sh (CMAKE_CROSSCOMPILING_EMULATOR), so
# add_test(COMMAND <target>) and gtest_discover_tests() work unchanged.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw_triple x86_64-w64-mingw32)
find_program(_mingw_gcc NAMES ${_mingw_triple}-gcc-posix)
find_program(_mingw_gxx NAMES ${_mingw_triple}-g++-posix)
if(NOT _mingw_gcc OR NOT _mingw_gxx)
  message(FATAL_ERROR
    "${_mingw_triple}-gcc-posix / -g++-posix not found; run scripts/windows-deps.sh")
endif()
set(CMAKE_C_COMPILER "${_mingw_gcc}")
set(CMAKE_CXX_COMPILER "${_mingw_gxx}")
set(CMAKE_RC_COMPILER ${_mingw_triple}-windres)

get_filename_component(_vesk_repo_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

if(DEFINED ENV{GLEW_MINGW_ROOT} AND NOT "$ENV{GLEW_MINGW_ROOT}" STREQUAL "")
  set(_glew_default "$ENV{GLEW_MINGW_ROOT}")
else()
  set(_glew_default "${_vesk_repo_root}/build-deps/glew-mingw")
endif()
set(GLEW_MINGW_ROOT "${_glew_default}" CACHE PATH
    "Install prefix of GLEW built for MinGW by scripts/windows-deps.sh")

# libpng and libjpeg-turbo, built by the same script next to GLEW.
get_filename_component(_vesk_codecs_root "${GLEW_MINGW_ROOT}/../codecs-mingw" ABSOLUTE)
set(VESK_CODECS_MINGW_ROOT "${_vesk_codecs_root}" CACHE PATH
    "Install prefix of libpng and libjpeg-turbo built for MinGW by scripts/windows-deps.sh")
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triple} "${GLEW_MINGW_ROOT}" "${VESK_CODECS_MINGW_ROOT}")
# Host tools (python, wine, glslang...) from the host; headers, libraries and
# package configs only from the Windows side.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_PREFIX_PATH "${GLEW_MINGW_ROOT}" "${VESK_CODECS_MINGW_ROOT}")
if(NOT EXISTS "${GLEW_MINGW_ROOT}/lib/cmake/glew/glew-config.cmake")
  message(WARNING "No MinGW GLEW in GLEW_MINGW_ROOT=${GLEW_MINGW_ROOT}; "
    "run scripts/windows-deps.sh [prefix] or set GLEW_MINGW_ROOT")
endif()

# -static makes ld take libwinpthread.a instead of the import library, so no
# libwinpthread-1.dll / libstdc++-6.dll / libgcc_s_seh-1.dll is needed at run time.
# Each .exe/.dll then carries its own copy of the C++ runtime: exceptions still
# cross DLL boundaries (SEH unwinding, type_info compared by name) and the heap is
# msvcrt's, shared by all modules; what is not shared is runtime-private state
# such as std::cout's buffer or a std::set_terminate handler.
set(_vesk_static_rt "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_vesk_static_rt}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_vesk_static_rt}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_vesk_static_rt}")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_vesk_repo_root}/scripts/wine-run.sh;${CMAKE_BINARY_DIR}")
endif()

unset(_mingw_gcc CACHE)
unset(_mingw_gxx CACHE)
