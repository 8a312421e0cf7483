# SPDX-License-Identifier: GPL-3.0-or-later
# reelkin_library(NAME DIR [DEPS ...]): a static library of every .cpp and .h in DIR,
# with the project root on the include path so that headers are included as "folder/File.h".
function(reelkin_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# reelkin_test(NAME DIR [DEPS ...]): one GoogleTest executable of every .cpp in DIR,
# registered with CTest test by test. Tests run headless on Qt's offscreen platform.
function(reelkin_test name dir)
  find_package(GTest REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} reelkin_testsupport GTest::gtest)
  include(GoogleTest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;REELKIN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    DISCOVERY_TIMEOUT 60)
endfunction()

# reelkin_instruction_set_paths(DIR ...): a file of DIR named after an instruction set
# (NearestColourAvx2.cpp, YuvFromRgbAvx2.cpp, ...) holds that set's whole path and is compiled
# for it alone; the program makes such a path only where simd::Cpu() finds the set. Everything
# in these files stays in them (unnamed namespaces, no library templates of outside types), so
# that no code built for a wider set is shared. Call it after any other properties of the files.
function(reelkin_instruction_set_paths)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    foreach(dir ${ARGN})
      file(GLOB avx2_paths CONFIGURE_DEPENDS "${dir}/*Avx2.cpp")
      file(GLOB avx512_paths CONFIGURE_DEPENDS "${dir}/*Avx512.cpp")
      set_property(SOURCE ${avx2_paths} APPEND PROPERTY COMPILE_OPTIONS -mavx2)
      set_property(SOURCE ${avx512_paths} APPEND PROPERTY COMPILE_OPTIONS
                   -mavx512f -mavx512bw -mavx512vl -mavx512vbmi -mavx512vbmi2)
    endforeach()
  endif()
endfunction()
