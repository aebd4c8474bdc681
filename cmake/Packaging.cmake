# The Debian package (scripts/package): what `cmake --install` lays out, under /usr, with its
# dependencies worked out by dpkg-shlibdeps from the libraries the program, its request helper and
# its alarm and signature modules link (libsodium comes with the last). The Qt plugins the program loads (xcb, the SVG icons, the audio backends)
# come with the Qt libraries' own packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME budtick)
set(CPACK_PACKAGE_VENDOR "Budtick")
set(CPACK_PACKAGE_CONTACT "Budtick <hello@budtick.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Focus timer with a plant that grows while you work")
set(CPACK_PACKAGE_DESCRIPTION
  "Budtick takes you through a plan of focus and break sessions. A round timer counts down each session while a plant, drawn inside the face, grows over the whole plan.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://budtick.app")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
