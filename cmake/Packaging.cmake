# What `cmake --install` puts besides the program and its engine, and the Debian package (CPack):
# zedade_<version>_amd64.deb with its dependencies from dpkg-shlibdeps.
set(resources ${PROJECT_SOURCE_DIR}/resources)

install(FILES ${resources}/zedade.desktop DESTINATION share/applications)
install(FILES ${resources}/icon.png DESTINATION share/icons/hicolor/128x128/apps RENAME zedade.png)
foreach(size 16 22 24 32 48 64)
  install(FILES ${resources}/icons/zedade-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME zedade.png)
endforeach()
configure_file(${resources}/zedade.metainfo.xml.in ${PROJECT_BINARY_DIR}/com.example.zedade.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/com.example.zedade.metainfo.xml DESTINATION share/metainfo)

# Debian keeps a package's copyright and its compressed changelog in its doc folder.
configure_file(${resources}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  VERBATIM)
configure_file(${resources}/zedade.1.in ${PROJECT_BINARY_DIR}/man/zedade.1 @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/man/zedade.1.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/man/zedade.1 > ${PROJECT_BINARY_DIR}/man/zedade.1.gz
  DEPENDS ${PROJECT_BINARY_DIR}/man/zedade.1
  VERBATIM)
add_custom_target(zedade_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz ${PROJECT_BINARY_DIR}/man/zedade.1.gz)
install(FILES ${resources}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION share/doc/zedade)
install(FILES ${PROJECT_BINARY_DIR}/man/zedade.1.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zedade)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zedade developers <zedade@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play videos of video sites through parsing services")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Zedade plays the videos of Chinese video sites through outside video-parsing\n"
    "services: copy the address of a video page, press a play button, and the\n"
    "embedded browser loads the parsing service's page for it. It also searches a\n"
    "results page into a list, checks for a newer version at every start, and opens\n"
    "video sites in the default browser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the browser's helper process, the X11
# platform plugin, the fonts the windows name, the desktop's opener for the site tree, and the
# external player of the line menu.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-ukai, fonts-noto-cjk, xdg-utils, mpv")
# The host rules of its EasyList feed the request filter when it is installed.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "webext-ublock-origin-chromium")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
