# The Debian package: `cpack -G DEB` in a build tree (scripts/package.sh does
# it from a Release build with Debian's hardening flags). Library dependencies
# come from dpkg-shlibdeps; the Qt plugins Orvane loads at run time (SVG icons,
# Wayland) are named here.
set(ORVANE_MAINTAINER "Kelvora <packages@kelvora.com>" CACHE STRING "The package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Kelvora)
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns each display to follow its Zenta orientation sensor")
# One string (CPack puts the summary above it): a CMake list here would be
# joined with ";" into the description.
set(CPACK_PACKAGE_HOMEPAGE_URL "https://service.kelvora.com")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Orvane links each Zenta orientation sensor (USB-serial or Bluetooth LE),\n"
  "fixed to a monitor, to one display and turns that display to 0, 90, 180\n"
  "or 270 degrees when the monitor is turned, on GNOME (Mutter), KDE Plasma\n"
  "(KWin), wlroots compositors such as sway, and X11 (RandR).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, fonts-noto-cjk")

# /usr/share/doc/orvane: the copyright file, the changelog (compressed, as
# Debian keeps it) and the user guide.
set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvane)
set(orvane_changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${orvane_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/debian/changelog > ${orvane_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${orvane_changelog})
install(FILES ${orvane_changelog} ${CMAKE_SOURCE_DIR}/resources/debian/copyright
  DESTINATION ${ORVANE_DOC_DIR})
include(CPack)
