# What `make install` puts under the prefix, and the Debian package made of the same.
# The application id names the desktop entry, the metainfo and the icon, and is the
# window's class, so that a desktop groups the window with its launcher.
include(GNUInstallDirs)

set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(APP_LICENSE MIT)
# Whoever builds the package answers for it: `make package MAINTAINER="Name <mail>"`.
# The default is on the reserved .invalid domain, which belongs to nobody.
set(SLIDE_MAINTAINER "Slide Puzzle packager <packager@slide-puzzle.invalid>"
    CACHE STRING "The package's maintainer, as Name <address>")

# The metainfo lists the languages the program speaks (SLIDE_LANGUAGES).
set(SLIDE_METAINFO_LANGUAGES "")
foreach(lang ${SLIDE_LANGUAGES})
    string(APPEND SLIDE_METAINFO_LANGUAGES "    <lang percentage=\"100\">${lang}</lang>\n")
endforeach()
configure_file(${PACKAGING_DIR}/app.desktop.in ${PACKAGING_OUT}/${APP_ID}.desktop.in @ONLY)
configure_file(${PACKAGING_DIR}/app.metainfo.xml.in ${PACKAGING_OUT}/${APP_ID}.metainfo.xml.in @ONLY)

# The desktop entry and the metainfo carry their translations (po/<language>.po, the
# languages listed in po/LINGUAS), merged in by gettext's msgfmt as freedesktop projects do.
find_program(SLIDE_MSGFMT msgfmt REQUIRED)
file(GLOB SLIDE_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
add_custom_command(
    OUTPUT ${PACKAGING_OUT}/${APP_ID}.desktop
    COMMAND ${SLIDE_MSGFMT} --desktop --template=${PACKAGING_OUT}/${APP_ID}.desktop.in
            -d ${CMAKE_SOURCE_DIR}/po -o ${PACKAGING_OUT}/${APP_ID}.desktop
    DEPENDS ${PACKAGING_OUT}/${APP_ID}.desktop.in ${SLIDE_PO_FILES} ${CMAKE_SOURCE_DIR}/po/LINGUAS
    VERBATIM)
add_custom_command(
    OUTPUT ${PACKAGING_OUT}/${APP_ID}.metainfo.xml
    COMMAND ${SLIDE_MSGFMT} --xml --template=${PACKAGING_OUT}/${APP_ID}.metainfo.xml.in
            -d ${CMAKE_SOURCE_DIR}/po -o ${PACKAGING_OUT}/${APP_ID}.metainfo.xml
    DEPENDS ${PACKAGING_OUT}/${APP_ID}.metainfo.xml.in ${SLIDE_PO_FILES} ${CMAKE_SOURCE_DIR}/po/LINGUAS
    VERBATIM)
add_custom_target(desktop_files ALL
    DEPENDS ${PACKAGING_OUT}/${APP_ID}.desktop ${PACKAGING_OUT}/${APP_ID}.metainfo.xml)
configure_file(${PACKAGING_DIR}/slide-puzzle.6.in ${PACKAGING_OUT}/slide-puzzle.6 @ONLY)
configure_file(${PACKAGING_DIR}/changelog ${PACKAGING_OUT}/changelog COPYONLY)

# The man page and the changelog go compressed, as Debian has them: -n leaves out the
# name and the time, so that the same text always makes the same file.
add_custom_command(
    OUTPUT ${PACKAGING_OUT}/slide-puzzle.6.gz ${PACKAGING_OUT}/changelog.gz
    COMMAND gzip -9nkf ${PACKAGING_OUT}/slide-puzzle.6 ${PACKAGING_OUT}/changelog
    DEPENDS ${PACKAGING_OUT}/slide-puzzle.6 ${PACKAGING_OUT}/changelog
    VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${PACKAGING_OUT}/slide-puzzle.6.gz ${PACKAGING_OUT}/changelog.gz)

# Games go to games/ under the prefix (/usr/games), as Debian's do.
install(TARGETS slide-puzzle RUNTIME DESTINATION games)
install(FILES ${PACKAGING_OUT}/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PACKAGING_OUT}/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/icon-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/icon.svg
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
    RENAME ${APP_ID}.svg)
install(FILES ${PACKAGING_OUT}/slide-puzzle.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# A package whose version has no Debian revision is a native one: its changelog is
# changelog.gz.
install(FILES ${PACKAGING_DIR}/copyright ${PACKAGING_OUT}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/slide-puzzle)

# `make package`: a .deb installing the same under /usr. Its dependencies are read from
# the binary by dpkg-shlibdeps; the sound library is loaded at run time, so it is named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slide-puzzle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SLIDE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sliding-tile puzzle for one player")
# Lines of at most 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "A square board of 3 x 3 up to 8 x 8 cells with numbered tiles and one
empty cell: slide the tiles back into order, with the mouse, the arrow keys
or a screen reader. Red digits count the moves; a sound plays when the puzzle
is solved.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
# Without it the game cannot open its window on a desktop that offers Wayland alone; the
# toolkit's translations give the error box's standard button in the player's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
# Japanese and Chinese captions need a CJK face; desktops in those languages have one.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-cjk")
include(CPack)
