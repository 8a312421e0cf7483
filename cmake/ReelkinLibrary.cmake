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
