# `make package`: a Debian package that installs the program, perennia-cli, a desktop entry and its icon
# under /usr. The built-in tables are compiled into both programs; their notice goes with the documents.
include(GNUInstallDirs)

if(TARGET Perennia)
  install(TARGETS Perennia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/perennia.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/perennia.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(TARGETS perennia-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/perennia)
install(FILES ${PROJECT_SOURCE_DIR}/data/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/perennia RENAME built-in-tables.md)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "perennia")
set(CPACK_PACKAGE_VENDOR "Perennia")
set(CPACK_PACKAGE_CONTACT "Perennia developers <developers@perennia.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dividend portfolio tracker")
set(CPACK_PACKAGE_DESCRIPTION
    "Portfolios with cash in eight currencies, the dividend history of every symbol, a screener, income "
    "dashboards and planning calculators, with a command-line twin (perennia-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
# The libraries the programs link decide the dependencies (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, fonts-dejavu-core")
include(CPack)
