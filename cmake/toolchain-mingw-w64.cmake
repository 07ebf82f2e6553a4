# Cross-compile for 64-bit Windows with the MinGW-w64 GCC toolchain.
#
#   cmake -S . -B build/windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake
#
# The resulting .exe links libgcc, libstdc++ and winpthread statically, so it
# runs on a bare Windows (or under wine) without any MinGW DLLs beside it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32 CACHE STRING "MinGW-w64 target triplet")

# Prefer the posix-threads variant: it provides std::thread, std::mutex and
# friends through winpthread. Fall back to the default variant when absent.
find_program(MINGW_CXX NAMES ${MINGW_TRIPLET}-g++-posix ${MINGW_TRIPLET}-g++)
find_program(MINGW_CC NAMES ${MINGW_TRIPLET}-gcc-posix ${MINGW_TRIPLET}-gcc)
if(NOT MINGW_CXX OR NOT MINGW_CC)
  message(FATAL_ERROR
    "MinGW-w64 compilers (${MINGW_TRIPLET}-g++/-gcc) not found; "
    "run scripts/install-windows-deps.sh")
endif()
set(CMAKE_C_COMPILER ${MINGW_CC})
set(CMAKE_CXX_COMPILER ${MINGW_CXX})

find_program(MINGW_WINDRES NAMES ${MINGW_TRIPLET}-windres)
if(MINGW_WINDRES)
  set(CMAKE_RC_COMPILER ${MINGW_WINDRES})
endif()

# No MinGW runtime DLLs at run time: the .exe imports only KERNEL32.dll and
# msvcrt.dll, which a test of the Windows build checks.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests run under wine through scripts/windows/wine-run.sh, with a prefix
# of the build's own; they are discovered when CTest runs (DISCOVERY_MODE
# PRE_TEST in tests/CMakeLists.txt), so building starts no wine.
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh;--prefix;${CMAKE_BINARY_DIR}/wineprefix"
  CACHE STRING "How the Windows programs are run on this machine")

# Look for headers and libraries only in the target's sysroot; programs
# (code generators, etc.) come from the build host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
