# SPDX-License-Identifier: GPL-3.0-or-later
# Release builds get the hardening flags that Debian builds its packages with (fortified C library
# calls, the stack protector, format checks, a read-only relocation table bound at start), as
# dpkg-buildflags gives them with every hardening feature on. The optimisation and debug flags it
# also gives are left out (the build type sets those), and so is its file-prefix map, which would
# name this source folder in every compile line. Without dpkg-buildflags (not a Debian system)
# nothing is added.
option(REELKIN_HARDENING "Add dpkg-buildflags' hardening flags to Release builds" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(REELKIN_HARDENING AND DPKG_BUILDFLAGS)
  # dpkg-buildflags <VARIABLE> <OUT>: its flags for VARIABLE, as a list, without -g, -O and the
  # file-prefix map.
  function(reelkin_dpkg_buildflags variable out)
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              "${DPKG_BUILDFLAGS}" --get "${variable}"
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-g|^-O|^-ffile-prefix-map=")
    set(${out} "${flags}" PARENT_SCOPE)
  endfunction()
  reelkin_dpkg_buildflags(CPPFLAGS preprocessor_flags)
  reelkin_dpkg_buildflags(CXXFLAGS compiler_flags)
  reelkin_dpkg_buildflags(LDFLAGS linker_flags)
  foreach(flag IN LISTS preprocessor_flags compiler_flags)
    add_compile_options("$<$<CONFIG:Release>:${flag}>")
  endforeach()
  foreach(flag IN LISTS linker_flags)
    add_link_options("$<$<CONFIG:Release>:${flag}>")
  endforeach()
endif()
