# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of cmake/ReleaseNotes.cmake, run with cmake -P: the day of the week of dates around
# leap days and the turn of a year and a century, and the Debian changelog made from a small
# NEWS of two releases whose notes hold the characters a CMake list would split on.
#
# usage: cmake -DSOURCE_DIR=... -DWORK_DIR=... -P release_notes_test.cmake
include("${SOURCE_DIR}/cmake/ReleaseNotes.cmake")
function(expect what got expected)
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${what}: got\n${got}\nexpected\n${expected}")
  endif()
endfunction()

# Dates and their weekdays, as date(1) gives them.
foreach(case 1970-01-01:Thu 1999-12-31:Fri 2000-02-29:Tue 2000-03-01:Wed 2024-01-01:Mon
             2024-02-29:Thu 2026-03-09:Mon 2026-12-15:Tue 2027-01-01:Fri 2100-03-01:Mon)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+):(.*)$" _ "${case}")
  reelkin_weekday(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} weekday)
  expect("weekday of ${case}" "${weekday}" "${CMAKE_MATCH_4}")
endforeach()

file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/NEWS" [=[
Release notes of a test; this preamble is not copied.

Reelkin 2.0 (2027-01-01)

- Lists; semicolons; [brackets] and ${CMAKE_COMMAND}
  stay as written.
- A second item.

Reelkin 1.0 (2026-12-15)

- The first release.
]=])
reelkin_release_notes("${WORK_DIR}/NEWS" reelkin "A Packager <p@example.org>"
                      "${WORK_DIR}/changelog" version date)
expect("newest version" "${version}" "2.0")
expect("newest date" "${date}" "2027-01-01")
file(READ "${WORK_DIR}/changelog" changelog)
expect("changelog" "${changelog}" [=[
reelkin (2.0) unstable; urgency=medium

  * Lists; semicolons; [brackets] and ${CMAKE_COMMAND}
    stay as written.
  * A second item.

 -- A Packager <p@example.org>  Fri, 01 Jan 2027 00:00:00 +0000

reelkin (1.0) unstable; urgency=medium

  * The first release.

 -- A Packager <p@example.org>  Tue, 15 Dec 2026 00:00:00 +0000
]=])
