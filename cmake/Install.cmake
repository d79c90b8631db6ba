# cmake --install: the public headers, the component's libraries and a CMake package, so
# that another project writes find_package(PrintPreview) and links PrintPreview::preview.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PP_CONFIG_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/PrintPreview)

# The headers a host includes: the toolkit-free core, the component, and of the Qt adapters
# only the ones a host starts the adapters, places the box and makes printers with; the rest of
# platform/qt/ is the library's own.
set(PP_PUBLIC_QT_HEADERS QtApplication.h QtControls.h QtEmbeddedPdfPrinter.h QtPrinterSelection.h)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/printpreview/platform
        COMPONENT development FILES_MATCHING PATTERN "*.h" PATTERN "qt" EXCLUDE)
list(TRANSFORM PP_PUBLIC_QT_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/platform/qt/)
install(FILES ${PP_PUBLIC_QT_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/printpreview/platform/qt
        COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/preview/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/printpreview/preview
        COMPONENT development FILES_MATCHING PATTERN "*.h")

install(TARGETS platform platform_qt preview EXPORT PrintPreviewTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/printpreview)
install(EXPORT PrintPreviewTargets NAMESPACE PrintPreview:: DESTINATION ${PP_CONFIG_DESTINATION}
        COMPONENT development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PrintPreviewConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/PrintPreviewConfig.cmake
                              INSTALL_DESTINATION ${PP_CONFIG_DESTINATION})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PrintPreviewConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PrintPreviewConfig.cmake ${PROJECT_BINARY_DIR}/PrintPreviewConfigVersion.cmake
        DESTINATION ${PP_CONFIG_DESTINATION} COMPONENT development)
