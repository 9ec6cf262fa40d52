# Cross build for Linux on 32-bit ARM (armv7-a, hard float) with Debian's
# arm-linux-gnueabihf compilers; every executable is linked statically. The build
# tools that run during the build come from a native build (ORVA_HOST_ROM_TRANSLATOR,
# ORVA_HOST_BOOK_BUILDER); the test programs run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static: the executable loads no library at all and runs on any ARMv7 Linux.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -pthread")

# The machines have no binfmt_misc: ARM programs (tests, test discovery) run
# through qemu-arm explicitly.
find_program(ORVA_QEMU_ARM NAMES qemu-arm qemu-arm-static)
if(ORVA_QEMU_ARM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVA_QEMU_ARM})
endif()

# GoogleTest for the target, compiled from Debian's sources (package googletest).
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/gtest_from_source CACHE PATH
    "GoogleTest compiled from source for the target")
