# What `cmake --install` puts besides the program and its engine. The Debian package is built from
# debian/ (scripts/package.sh), which adds the copyright and the changelog.
set(resources ${PROJECT_SOURCE_DIR}/resources)

install(FILES ${resources}/zedade.desktop DESTINATION share/applications)
install(FILES ${resources}/icon.png DESTINATION share/icons/hicolor/128x128/apps RENAME zedade.png)
foreach(size 16 22 24 32 48 64)
  install(FILES ${resources}/icons/zedade-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME zedade.png)
endforeach()
configure_file(${resources}/zedade.metainfo.xml.in ${PROJECT_BINARY_DIR}/com.example.zedade.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/com.example.zedade.metainfo.xml DESTINATION share/metainfo)

configure_file(${resources}/zedade.1.in ${PROJECT_BINARY_DIR}/man/zedade.1 @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/man/zedade.1.gz
  COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/man/zedade.1 > ${PROJECT_BINARY_DIR}/man/zedade.1.gz
  DEPENDS ${PROJECT_BINARY_DIR}/man/zedade.1
  VERBATIM)
add_custom_target(zedade_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/man/zedade.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/zedade.1.gz DESTINATION share/man/man1)

