# Installation: the library with its public headers, the process entry, the
# programs and their manual pages, a pkg-config file and a CMake package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS fbrt fbrt_main EXPORT fbrtTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/runtime/include/fbrt
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(TARGETS tubeclock RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT clock)
if(TARGET fbshot)
  install(TARGETS fbshot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT clock)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/tubeclock.1 ${PROJECT_SOURCE_DIR}/docs/man/fbshot.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT clock)

install(EXPORT fbrtTargets NAMESPACE fbrt:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fbrt
  COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/fbrtConfig.cmake.in
  ${PROJECT_BINARY_DIR}/fbrtConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fbrt)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fbrtConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fbrtConfig.cmake ${PROJECT_BINARY_DIR}/fbrtConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fbrt COMPONENT dev)

# The pkg-config file finds the prefix from its own place, so an installed
# tree can be moved.
file(RELATIVE_PATH FBRT_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/fbrt.pc.in ${PROJECT_BINARY_DIR}/fbrt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/fbrt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT dev)
