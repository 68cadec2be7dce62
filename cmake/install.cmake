# Install rules, the CMake package for find_package(arraysrc), and the
# Debian package that `cpack -G DEB` builds from them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ARRAYSRC_PACKAGE_DIR lib/cmake/arraysrc)

# Side by side, so that a host installation's arraysrc-embed is found beside
# the arraysrc that ARRAYSRC_EXECUTABLE names.
install(TARGETS arraysrc arraysrc-embed EXPORT arraysrc-targets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT arraysrc-targets NAMESPACE arraysrc:: DESTINATION ${ARRAYSRC_PACKAGE_DIR})
# The man page and the changelog compressed as Debian wants them, with no
# time stamp in the gzip header (-n), so the package stays reproducible.
find_program(ARRAYSRC_GZIP gzip)
if(ARRAYSRC_GZIP)
  foreach(pair "docs/arraysrc.1;arraysrc.1.gz" "docs/arraysrc-embed.1;arraysrc-embed.1.gz"
               "cmake/debian/changelog;changelog.gz")
    list(GET pair 0 source)
    list(GET pair 1 compressed)
    execute_process(COMMAND ${ARRAYSRC_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source}
                    OUTPUT_FILE ${PROJECT_BINARY_DIR}/${compressed} COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/arraysrc.1.gz ${PROJECT_BINARY_DIR}/arraysrc-embed.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/arraysrc.1 ${PROJECT_SOURCE_DIR}/docs/arraysrc-embed.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/arraysrc-config.cmake.in
  ${PROJECT_BINARY_DIR}/arraysrc-config.cmake
  INSTALL_DESTINATION ${ARRAYSRC_PACKAGE_DIR})
# The tool is an executable: any architecture's copy serves any consumer.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/arraysrc-config-version.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
  ${PROJECT_BINARY_DIR}/arraysrc-config.cmake
  ${PROJECT_BINARY_DIR}/arraysrc-config-version.cmake
  ${PROJECT_SOURCE_DIR}/cmake/arraysrc_embed.cmake
  DESTINATION ${ARRAYSRC_PACKAGE_DIR})
# What the module and the program agree on, beside the module.
install(FILES ${PROJECT_SOURCE_DIR}/src/embed/contract.def RENAME arraysrc_contract.def
  DESTINATION ${ARRAYSRC_PACKAGE_DIR})

# The Windows download: the programs, the licence and a short README in one
# zip (cpack -G ZIP), apart from the installed layout above; and the CMake
# package in its cmake/ folder, so that find_package(arraysrc) finds the
# unzipped folder named in CMAKE_PREFIX_PATH (from Visual Studio, say).
if(WIN32)
  install(TARGETS arraysrc arraysrc-embed EXPORT arraysrc-download-targets RUNTIME DESTINATION .
          COMPONENT download EXCLUDE_FROM_ALL)
  install(EXPORT arraysrc-download-targets FILE arraysrc-targets.cmake NAMESPACE arraysrc::
          DESTINATION cmake COMPONENT download EXCLUDE_FROM_ALL)
  install(FILES
    ${PROJECT_BINARY_DIR}/arraysrc-config.cmake
    ${PROJECT_BINARY_DIR}/arraysrc-config-version.cmake
    ${PROJECT_SOURCE_DIR}/cmake/arraysrc_embed.cmake
    DESTINATION cmake COMPONENT download EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/src/embed/contract.def RENAME arraysrc_contract.def
          DESTINATION cmake COMPONENT download EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT download EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/README-windows.txt DESTINATION . RENAME README.txt
          COMPONENT download EXCLUDE_FROM_ALL)
  set(CPACK_COMPONENTS_ALL download)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_ARCHIVE_DOWNLOAD_FILE_NAME arraysrc-${PROJECT_VERSION}-win64)
endif()

set(CPACK_PACKAGE_NAME arraysrc)
set(CPACK_PACKAGE_VENDOR "arraysrc developers")
set(CPACK_PACKAGE_CONTACT "arraysrc maintainers <arraysrc@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn any file into a C array source for embedding")
set(CPACK_PACKAGE_DESCRIPTION
  "arraysrc converts the bytes of any file into C source text that declares
them as a static const unsigned char array with a size macro, so that C and
C++ programs can compile icons, shaders, fonts, firmware blobs or models
into themselves. It comes with a CMake package providing arraysrc_embed()
for use from builds.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
