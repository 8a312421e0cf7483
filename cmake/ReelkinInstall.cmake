# What `cmake --install` puts under the prefix, and the Debian package that `cpack -G DEB` makes
# of it: the two programs, the desktop entry, the icon, the AppStream record and the manual pages.
set(data "${PROJECT_SOURCE_DIR}/data")

if(TARGET reelkin AND TARGET reelkin-cli)
  install(TARGETS reelkin reelkin-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

install(FILES "${data}/${REELKIN_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

install(FILES "${data}/icons/reelkin.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${REELKIN_APP_ID}.svg")
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${data}/icons/reelkin-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME "${REELKIN_APP_ID}.png")
endforeach()

configure_file("${data}/${REELKIN_APP_ID}.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/data/${REELKIN_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/data/${REELKIN_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Manual pages are installed compressed, as Debian keeps them; `man` reads either form.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(manual_pages)
foreach(page reelkin.1 reelkin-cli.1)
  set(plain "${PROJECT_BINARY_DIR}/data/${page}")
  configure_file("${data}/${page}.in" "${plain}" @ONLY)
  add_custom_command(OUTPUT "${plain}.gz"
                     COMMAND "${GZIP_PROGRAM}" -9 -n -c "${plain}" > "${plain}.gz"
                     DEPENDS "${plain}" VERBATIM)
  list(APPEND manual_pages "${plain}.gz")
endforeach()
add_custom_target(reelkin_manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The Debian package. dpkg-shlibdeps finds the linked libraries' packages (Qt, libjpeg, the C++
# runtime) from the programs themselves; FFmpeg's, which the programs open on first use, are
# named here, by the major versions they were built against.
set(CPACK_PACKAGE_NAME reelkin)
set(CPACK_PACKAGE_VENDOR Mirrowen)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn the pictures of a folder into an AVI video")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Reelkin developers <reelkin@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ffmpeg_packages)
foreach(library avutil avcodec avformat swscale swresample)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_lib${library}_VERSION}")
  list(APPEND ffmpeg_packages "lib${library}${major}")
endforeach()
list(JOIN ffmpeg_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION
    "Reelkin makes a slideshow video from the pictures (BMP and JPEG) of one folder:\n"
    "every picture becomes one frame, shown for the milliseconds you choose, compressed\n"
    "with a compressor of FFmpeg's libraries at 24 bits per pixel, or at 8 bits with a\n"
    "16-colour palette. A wizard of four pages (reelkin) and a command line\n"
    "(reelkin-cli) do the same job.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
include(CPack)
