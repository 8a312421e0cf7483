# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix, and the Debian package that `cpack -G DEB` makes
# of it: the two programs, the desktop entry, the icon, the AppStream record, the manual pages,
# and the licence and release notes in the form Debian keeps them.
set(data "${PROJECT_SOURCE_DIR}/data")
include("${PROJECT_SOURCE_DIR}/cmake/ReleaseNotes.cmake")

set(package reelkin)
# Who answers for the package: the Maintainer of the .deb and the signature of its changelog.
# A packager sets their own with -DREELKIN_PACKAGE_MAINTAINER="Name <address>"; the default is a
# placeholder on a domain reserved for examples.
set(REELKIN_PACKAGE_MAINTAINER "Reelkin developers <reelkin@mirrowen.example>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

# The folders that the installation puts files into, under the prefix.
set(program_folder "${CMAKE_INSTALL_BINDIR}")
get_filename_component(desktop_entry_folder "${REELKIN_DESKTOP_ENTRY}" DIRECTORY)
set(icon_sizes 16 24 32 48 64 128 256)
set(icons_folder "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
set(metainfo_folder "${CMAKE_INSTALL_DATADIR}/metainfo")
set(manual_folder "${CMAKE_INSTALL_MANDIR}/man1")
set(doc_folder "${CMAKE_INSTALL_DATADIR}/doc/${package}")
set(install_folders "${program_folder}" "${desktop_entry_folder}" "${icons_folder}/scalable/apps"
    "${metainfo_folder}" "${manual_folder}" "${doc_folder}")
foreach(size IN LISTS icon_sizes)
  list(APPEND install_folders "${icons_folder}/${size}x${size}/apps")
endforeach()
# First of all, the record of the folders this installation makes (cmake/InstallFolders.cmake).
install(CODE "set(reelkin_install_folders \"${install_folders}\")
set(reelkin_install_record \"${PROJECT_BINARY_DIR}/install_folders.txt\")
include(\"${PROJECT_SOURCE_DIR}/cmake/InstallFolders.cmake\")")

if(TARGET reelkin AND TARGET reelkin-cli)
  install(TARGETS reelkin reelkin-cli RUNTIME DESTINATION "${program_folder}")
  # A stripped program also loses the compiler's notes (.comment), as Debian's packages do.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  foreach(program $<TARGET_FILE_NAME:reelkin> $<TARGET_FILE_NAME:reelkin-cli>)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program_folder}/\${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()")
endif()

install(FILES "${data}/${REELKIN_APP_ID}.desktop" DESTINATION "${desktop_entry_folder}")

install(FILES "${data}/icons/reelkin.svg" DESTINATION "${icons_folder}/scalable/apps"
        RENAME "${REELKIN_APP_ID}.svg")
foreach(size IN LISTS icon_sizes)
  install(FILES "${data}/icons/reelkin-${size}.png" DESTINATION "${icons_folder}/${size}x${size}/apps"
          RENAME "${REELKIN_APP_ID}.png")
endforeach()

# The release notes give the Debian changelog, and the newest release's date for AppStream.
reelkin_release_notes("${PROJECT_SOURCE_DIR}/NEWS" ${package} "${REELKIN_PACKAGE_MAINTAINER}"
                      "${PROJECT_BINARY_DIR}/data/changelog" newest_release REELKIN_RELEASE_DATE)
if(NOT newest_release STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS: the newest release is ${newest_release}, the project's version is "
                      "${PROJECT_VERSION}")
endif()
configure_file("${data}/${REELKIN_APP_ID}.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/data/${REELKIN_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/data/${REELKIN_APP_ID}.metainfo.xml"
        DESTINATION "${metainfo_folder}")

# Manual pages and the changelog are installed compressed, as Debian keeps them (`man` reads
# either form); without a name or time in the gzip header, so the same text gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(reelkin_gzip plain)
  add_custom_command(OUTPUT "${plain}.gz"
                     COMMAND "${GZIP_PROGRAM}" -9 -n -c "${plain}" > "${plain}.gz"
                     DEPENDS "${plain}" VERBATIM)
endfunction()
set(manual_pages)
foreach(page reelkin.1 reelkin-cli.1)
  set(plain "${PROJECT_BINARY_DIR}/data/${page}")
  configure_file("${data}/${page}.in" "${plain}" @ONLY)
  reelkin_gzip("${plain}")
  list(APPEND manual_pages "${plain}.gz")
endforeach()
reelkin_gzip("${PROJECT_BINARY_DIR}/data/changelog")
add_custom_target(reelkin_compressed_docs ALL
                  DEPENDS ${manual_pages} "${PROJECT_BINARY_DIR}/data/changelog.gz")
install(FILES ${manual_pages} DESTINATION "${manual_folder}")
install(FILES "${data}/copyright" "${PROJECT_BINARY_DIR}/data/changelog.gz"
        DESTINATION "${doc_folder}")

# The Debian package. dpkg-shlibdeps finds the linked libraries' packages (Qt, libjpeg, the C++
# runtime) from the programs themselves; FFmpeg's, which the programs open on first use, are
# named here, by the major versions they were built against.
set(CPACK_PACKAGE_NAME ${package})
set(CPACK_PACKAGE_VENDOR Mirrowen)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn the pictures of a folder into an AVI video")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${REELKIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ffmpeg_packages)
foreach(library avutil avcodec avformat swscale swresample)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_lib${library}_VERSION}")
  list(APPEND ffmpeg_packages "lib${library}${major}")
endforeach()
list(JOIN ffmpeg_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The picture libraries, opened as FFmpeg's are (cmake/ReelkinOpenedLibraries.cmake).
foreach(package IN LISTS REELKIN_OPENED_LIBRARY_PACKAGES)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${package}")
endforeach()
# "View Avi" and "Explore" open the file and the folder through the desktop's open action.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION
    "Reelkin makes a slideshow video from the pictures (BMP and JPEG) of one\n"
    "folder: every picture becomes one frame, shown for the milliseconds you\n"
    "choose, compressed with a compressor of FFmpeg's libraries at 24 bits per\n"
    "pixel, or at 8 bits with a 16-colour palette. A wizard of four pages\n"
    "(reelkin) and a command line (reelkin-cli) do the same job.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
include(CPack)
