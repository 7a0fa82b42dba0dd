# Helpers shared by the subsystem folders.

# velorund_library(name DIR folder [DEPS ...]): a static library of every
# .cpp under the folder (recursively), so adding a file needs no CMake edit.
function(velorund_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX ${pattern})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# What every test of the sanitizer build adds to its environment, after the
# test's own. The leak checker guesses where a thread's dynamic TLS block
# begins from the block's address: a block that malloc placed 16 bytes into
# a page is taken for glibc 2.19's, and the allocator's chunk header is read
# as its bounds, so the scan at exit faults ("Tracer caught signal 11").
# Mesa's llvmpipe touches such a block from the main thread when it runs
# without rasterizer threads, as on a one-CPU machine; whether the block
# lands there follows the process's layout, down to the length of its
# arguments. The leak check itself stays on.
if(VELORUND_SANITIZE)
  set(VELORUND_TEST_SANITIZER_PROPERTIES
    ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=string_append::intercept_tls_get_addr=0")
else()
  set(VELORUND_TEST_SANITIZER_PROPERTIES)
endif()

# velorund_test(name DIR folder [DEPS ...]): one GoogleTest binary of every
# *_test.cpp under the folder, registered test by test with CTest. Each draws
# with Mesa's software rasterizer (tests/support/software_gl.cpp).
function(velorund_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PROPERTIES;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX ${pattern})
  endforeach()
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/software_gl.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    VELORUND_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELORUND_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ${ARG_PROPERTIES} ${VELORUND_TEST_SANITIZER_PROPERTIES})
endfunction()

# SH-4 guest programs for the tests, assembled with the cross binutils.
find_program(SH4_AS sh4-linux-gnu-as)
find_program(SH4_LD sh4-linux-gnu-ld)
find_program(SH4_OBJCOPY sh4-linux-gnu-objcopy)
find_program(SH4_OBJDUMP sh4-linux-gnu-objdump)

# velorund_sh4_guest(name SOURCE file.S [ORIGIN address] [QEMU] [DEPENDS files])
# assembles one little-endian SH-4 source into ${CMAKE_BINARY_DIR}/guest/
# name.elf and a raw name.bin linked at ORIGIN (default 0x8C010000). QEMU
# links a page-aligned executable that qemu-sh4 can load (its .bin then has
# a gap between the code and data pages). `.include` finds files beside the
# source; list them in DEPENDS.
function(velorund_sh4_guest name)
  cmake_parse_arguments(ARG "QEMU" "SOURCE;ORIGIN" "DEPENDS" ${ARGN})
  if(NOT ARG_ORIGIN)
    set(ARG_ORIGIN 0x8C010000)
  endif()
  if(ARG_QEMU)
    set(layout "")
  else()
    set(layout -N)
  endif()
  get_filename_component(source_dir ${ARG_SOURCE} DIRECTORY)
  set(dir ${CMAKE_BINARY_DIR}/guest)
  add_custom_command(
    OUTPUT ${dir}/${name}.bin ${dir}/${name}.elf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${SH4_AS} -little --isa=sh4 -I ${source_dir} -I ${dir} -o ${dir}/${name}.o ${ARG_SOURCE}
    COMMAND ${SH4_LD} -EL ${layout} --no-warn-rwx-segments -Ttext=${ARG_ORIGIN} -e _start -o ${dir}/${name}.elf ${dir}/${name}.o
    COMMAND ${SH4_OBJCOPY} -O binary ${dir}/${name}.elf ${dir}/${name}.bin
    DEPENDS ${ARG_SOURCE} ${ARG_DEPENDS}
    COMMENT "Assembling SH-4 guest ${name}")
  add_custom_target(guest_${name} ALL DEPENDS ${dir}/${name}.bin)
endfunction()

# velorund_shared_code(target ...): code that goes into a shared library:
# position-independent (without the programs' -fno-pie, which would undo
# -fPIC) and hidden unless marked for export.
function(velorund_shared_code)
  foreach(target ${ARGN})
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(REMOVE_ITEM options "$<$<COMPILE_LANGUAGE:CXX>:-fno-pie>")
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}"
      POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endforeach()
endfunction()

# velorund_sh4_c_guest(name SOURCES files... [DEFINES ...] [OUTPUT_DIR dir])
# compiles a freestanding little-endian SH-4 C program (with demo/crt0.S,
# demo/guest_libc.c and the linker script demo/guest.ld, raw image at
# 0x8C010000) into OUTPUT_DIR (default ${CMAKE_BINARY_DIR}/guest)/name.bin.
# The code uses no FPU: floats are written as bit patterns. -O0: this
# cross compiler's optimiser drops the T-bit test before some branches.
find_program(SH4_GCC sh4-linux-gnu-gcc)
function(velorund_sh4_c_guest name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;DEFINES" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/guest)
  if(ARG_OUTPUT_DIR)
    set(dir ${ARG_OUTPUT_DIR})
  endif()
  set(support ${CMAKE_SOURCE_DIR}/demo)
  set(defines)
  foreach(define ${ARG_DEFINES})
    list(APPEND defines -D${define})
  endforeach()
  add_custom_command(
    OUTPUT ${dir}/${name}.bin ${dir}/${name}.elf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${SH4_GCC} -ml -m4-nofpu -O0 -std=gnu11 -ffreestanding -fno-builtin -nostdlib -fno-pic
      -Wall -Wextra -Werror -I${support} ${defines} -T ${support}/guest.ld
      -Wl,--no-warn-rwx-segments -Wl,-z,noexecstack -Wl,--build-id=none -Wl,-e,_start -o ${dir}/${name}.elf
      ${support}/crt0.S ${support}/guest_libc.c ${ARG_SOURCES}
    COMMAND ${SH4_OBJCOPY} -O binary ${dir}/${name}.elf ${dir}/${name}.bin
    DEPENDS ${ARG_SOURCES} ${support}/crt0.S ${support}/guest_libc.c ${support}/guest.ld
      ${support}/ta_guest.h
    COMMENT "Compiling SH-4 guest ${name}")
  add_custom_target(guest_${name} ALL DEPENDS ${dir}/${name}.bin)
endfunction()

# ARM7 guest programs (ARM and Thumb) for the tests.
find_program(ARM_AS arm-linux-gnueabi-as)
find_program(ARM_LD arm-linux-gnueabi-ld)
find_program(ARM_OBJCOPY arm-linux-gnueabi-objcopy)
find_program(ARM_OBJDUMP arm-linux-gnueabi-objdump)

# velorund_arm_guest(name SOURCE file.S [ORIGIN address] [THUMB] [QEMU]
# [DEPENDS files]) assembles one ARM7TDMI source into
# ${CMAKE_BINARY_DIR}/guest/name.elf and a raw name.bin linked at ORIGIN
# (default 0). THUMB assembles in Thumb state from the start; `.arm` and
# `.thumb` switch inside a source. QEMU links a page-aligned executable that
# qemu-arm can load (its .bin then has a gap between the code and data
# pages). `.include` finds files beside the source; list them in DEPENDS.
function(velorund_arm_guest name)
  cmake_parse_arguments(ARG "THUMB;QEMU" "SOURCE;ORIGIN" "DEPENDS" ${ARGN})
  if(NOT ARG_ORIGIN)
    set(ARG_ORIGIN 0)
  endif()
  if(ARG_QEMU)
    set(layout "")
  else()
    set(layout -N)
  endif()
  set(state "")
  if(ARG_THUMB)
    set(state -mthumb)
  endif()
  get_filename_component(source_dir ${ARG_SOURCE} DIRECTORY)
  set(dir ${CMAKE_BINARY_DIR}/guest)
  add_custom_command(
    OUTPUT ${dir}/${name}.bin ${dir}/${name}.elf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ARM_AS} -mcpu=arm7tdmi ${state} -I ${source_dir} -o ${dir}/${name}.o ${ARG_SOURCE}
    COMMAND ${ARM_LD} ${layout} --no-warn-rwx-segments --build-id=none -Ttext=${ARG_ORIGIN} -e _start -o ${dir}/${name}.elf ${dir}/${name}.o
    COMMAND ${ARM_OBJCOPY} -O binary ${dir}/${name}.elf ${dir}/${name}.bin
    DEPENDS ${ARG_SOURCE} ${ARG_DEPENDS}
    COMMENT "Assembling ARM guest ${name}")
  add_custom_target(guest_${name} ALL DEPENDS ${dir}/${name}.bin)
endfunction()
