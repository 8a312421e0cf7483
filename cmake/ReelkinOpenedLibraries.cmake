# SPDX-License-Identifier: GPL-3.0-or-later
# The picture libraries that the program opens when it first reads such a picture, not at start
# (platform/picture/PictureLibraries.h): for each, the file name the dynamic loader knows it by
# (its SONAME, of the library found here), given to the code as REELKIN_<NAME>_FILE, and the
# Debian package that holds that file, for the package's dependencies (which dpkg-shlibdeps
# cannot see in a library that is not linked).
#
# reelkin_opened_library(NAME LINKER_NAME PKG_PREFIX): sets REELKIN_<NAME>_FILE and appends to
# REELKIN_OPENED_LIBRARY_PACKAGES.
function(reelkin_opened_library name linker_name pkg_prefix)
  find_library(library NAMES ${linker_name} HINTS ${${pkg_prefix}_LIBRARY_DIRS} NO_CACHE REQUIRED)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE dump
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
    message(FATAL_ERROR "${library} has no SONAME")
  endif()
  set(soname "${CMAKE_MATCH_1}")
  set(REELKIN_${name}_FILE "${soname}" PARENT_SCOPE)
  get_filename_component(folder "${library}" DIRECTORY)
  find_program(DPKG_QUERY dpkg-query)
  set(packages ${REELKIN_OPENED_LIBRARY_PACKAGES})
  if(DPKG_QUERY)
    file(REAL_PATH "${folder}/${soname}" file)
    foreach(path "${folder}/${soname}" "${file}")
      execute_process(COMMAND "${DPKG_QUERY}" -S "${path}" OUTPUT_VARIABLE owner
                      RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed AND owner MATCHES "^([^:, ]+)")
        list(APPEND packages "${CMAKE_MATCH_1}")
        break()
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES packages)
  set(REELKIN_OPENED_LIBRARY_PACKAGES ${packages} PARENT_SCOPE)
endfunction()

reelkin_opened_library(LIBJPEG jpeg LIBJPEG)
reelkin_opened_library(LIBTIFF tiff LIBTIFF)
reelkin_opened_library(LIBWEBP webp LIBWEBP)
reelkin_opened_library(LIBWEBPDEMUX webpdemux LIBWEBP)
