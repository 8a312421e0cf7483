# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` before it copies anything: records which of the folders the
# installation puts files into do not exist yet, with each missing folder above them, so that
# scripts/uninstall.sh removes the folders this installation made and no other.
#
# Set by the caller: reelkin_install_folders (the folders, relative to the prefix or absolute)
# and reelkin_install_record (the record's file, beside install_manifest.txt). The record's first
# line is the prefix; the rest are folders, deepest first. A second installation under the same
# prefix keeps the folders recorded by the first that are still there. Installations into a
# staging folder (DESTDIR, as cpack makes) are never uninstalled from here and leave the record
# alone.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

set(made "")
if(EXISTS "${reelkin_install_record}")
  file(STRINGS "${reelkin_install_record}" recorded)
  list(POP_FRONT recorded recorded_prefix)
  if(recorded_prefix STREQUAL prefix)
    foreach(folder IN LISTS recorded)
      if(IS_DIRECTORY "${folder}")
        list(APPEND made "${folder}")
      endif()
    endforeach()
  endif()
endif()

foreach(folder IN LISTS reelkin_install_folders)
  get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${prefix}")
  while(NOT EXISTS "${folder}")
    list(APPEND made "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
# Reverse order of names puts each folder before the folder that holds it.
list(SORT made ORDER DESCENDING)
list(PREPEND made "${prefix}")
list(JOIN made "\n" text)
file(WRITE "${reelkin_install_record}" "${text}\n")
