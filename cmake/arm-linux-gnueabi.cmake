# Usage: cmake --preset device (or -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake), after scripts/setup.
# Cross-builds for the handheld: ARM EABI5, soft-float (armel), every executable linked statically,
# with Debian's arm-linux-gnueabi toolchain. The target's libraries (FreeType and what its static
# library needs, GoogleTest, Google Benchmark) come from build/sysroot-armel, which
# scripts/setup.d/40-armel-sysroot unpacks from Debian's armel packages. ARM executables run on
# the build machine under qemu-arm, which is how ctest runs the cross-built unit tests.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

get_filename_component(inarowArmelSysroot "${CMAKE_CURRENT_LIST_DIR}/../build/sysroot-armel" ABSOLUTE)
if(NOT EXISTS "${inarowArmelSysroot}/usr/include/freetype2")
  message(FATAL_ERROR "No ARM sysroot in ${inarowArmelSysroot}: run scripts/setup first.")
endif()
set(inarowArmelLibDir "${inarowArmelSysroot}/usr/lib/arm-linux-gnueabi")

# Debian's armel baseline, spelled out: the device has no FPU. Everything is linked from one
# compiler's objects, so GCC's notes on the ABI change of GCC 7.1 concern nothing here.
set(CMAKE_C_FLAGS_INIT "-march=armv5te -mfloat-abi=soft -Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -mfloat-abi=soft -Wno-psabi")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Target headers, libraries and CMake packages only from the toolchain and the sysroot; programs
# (the compilers' helpers, the emulator) from the build machine.
set(CMAKE_FIND_ROOT_PATH "${inarowArmelSysroot}" /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# FindFreetype knows only libfreetype.a; its own dependencies follow it at the end of every link
# line, where the static linker still needs them. Executables that use no FreeType take nothing
# from these archives.
set(CMAKE_CXX_STANDARD_LIBRARIES
  "-L${inarowArmelLibDir} -lpng16 -lz -lbrotlidec -lbrotlicommon -lm")

# The CPU model keeps the emulated tests to ARMv5TE without VFP, as on the device.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm926 -L /usr/arm-linux-gnueabi)
