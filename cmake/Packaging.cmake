# The Debian package: `cpack -G DEB` in a build tree (scripts/package.sh does
# it from a Release build). Library dependencies come from dpkg-shlibdeps; the
# Qt plugins Orvane loads at run time (SVG icons, Wayland) are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Kelvora)
set(CPACK_PACKAGE_CONTACT "Kelvora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns each display to follow its Zenta orientation sensor")
set(CPACK_PACKAGE_DESCRIPTION
  "Orvane links each Zenta orientation sensor (USB-serial or Bluetooth LE), fixed to a\n"
  "monitor, to one display and turns that display to 0, 90, 180 or 270 degrees when the\n"
  "monitor is turned, on GNOME, wlroots compositors and X11.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, fonts-noto-cjk")
include(CPack)
