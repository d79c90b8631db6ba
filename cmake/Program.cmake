# The program as a desktop program installs it: bin/printpreview, its desktop entry (it opens
# text files), its icon in the hicolor theme, its man page and its bash completion; and, built
# on its own, a Debian package of them with cpack -G DEB (the libraries and headers in a second
# package, printpreview-dev).
include(GNUInstallDirs)

install(TARGETS printpreview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/data/printpreview.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/data/printpreview.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT program)
# The man page with the version filled in, compressed as Debian keeps man pages (no time stamp
# in the gzip header, so that the package is the same for the same sources).
configure_file(${PROJECT_SOURCE_DIR}/data/printpreview.1 ${PROJECT_BINARY_DIR}/printpreview.1 @ONLY)
find_program(PP_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/printpreview.1.gz
                   COMMAND ${PP_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/printpreview.1 > ${PROJECT_BINARY_DIR}/printpreview.1.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/printpreview.1 VERBATIM)
add_custom_target(printpreview_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/printpreview.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/printpreview.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/data/printpreview.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME printpreview COMPONENT program)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME printpreview)
set(CPACK_PACKAGE_VENDOR "PrintPreview")
set(CPACK_PACKAGE_CONTACT "PrintPreview developers <printpreview@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show a text file exactly as it will be printed, and print it")
set(CPACK_PACKAGE_DESCRIPTION
    "A print preview for plain text (code page 932, UTF-8, EUC-JP): a zoomable grid of the paper sheets, "
    "line numbers, tab stops, pages side by side, margins, header and footer; prints to CUPS queues or to PDF "
    "files, from the window or the command line.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY printpreview)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME printpreview)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME printpreview-dev)
# The shared libraries the program links come from dpkg-shlibdeps; what it opens, runs or reads
# at run time is named here: libcups (opened when a queue's driver options are first looked up),
# lp and lpstat, the faces its designed fonts stand for, Qt's Japanese dialogs.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
    "libcups2, cups-client, fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n")
# The faces for what the IPA fonts lack: without them such characters print as the IPA faces'
# missing glyph.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-nanum, fonts-wqy-zenhei, fonts-symbola")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "qt6-base-dev, libfontconfig-dev, libdeflate-dev, libharfbuzz-dev, libcups2-dev, fonts-ipafont-gothic, fonts-ipafont-mincho")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
include(CPack)
