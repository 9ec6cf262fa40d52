# Cross build for Windows on x86-64 with Debian's mingw-w64 compilers (the posix
# thread model) and a static run time: the executable needs only KERNEL32 and
# msvcrt. The main thread reserves a 16 MB stack. The build tools that run during
# the build come from a native build (ORVA_HOST_ROM_TRANSLATOR, ORVA_HOST_BOOK_BUILDER).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--stack,16777216")

# Test programs, when any is run by CMake itself, run under wine.
find_program(ORVA_WINE NAMES wine wine64)
if(ORVA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVA_WINE})
endif()

# GoogleTest for the target, compiled from Debian's sources (package googletest).
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/gtest_from_source CACHE PATH
    "GoogleTest compiled from source for the target")
