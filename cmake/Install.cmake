# cmake --install: the public headers, the component's libraries and a CMake package, so
# that another project writes find_package(PrintPreview) and links PrintPreview::preview.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PP_CONFIG_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/PrintPreview)

# The headers a host includes: the toolkit-free platform layer and the component. The Qt
# adapters in platform/qt/ are the library's own.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/printpreview/platform
        FILES_MATCHING PATTERN "*.h" PATTERN "qt" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/preview/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/printpreview/preview
        FILES_MATCHING PATTERN "*.h")

install(TARGETS platform preview EXPORT PrintPreviewTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/printpreview)
install(EXPORT PrintPreviewTargets NAMESPACE PrintPreview:: DESTINATION ${PP_CONFIG_DESTINATION})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PrintPreviewConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/PrintPreviewConfig.cmake
                              INSTALL_DESTINATION ${PP_CONFIG_DESTINATION})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PrintPreviewConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PrintPreviewConfig.cmake ${PROJECT_BINARY_DIR}/PrintPreviewConfigVersion.cmake
        DESTINATION ${PP_CONFIG_DESTINATION})
