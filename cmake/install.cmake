# Installation: the library with its public headers, the process entry, the
# programs, their manual pages (compressed), the guide, the reference, the
# examples and a copyright file, a pkg-config file and a CMake package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FBRT_DEV_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/libfbrt-dev)
set(FBRT_MAN_PAGES clock:tubeclock.1 clock:fbshot.1 dev:fbrt.3)
if(TARGET fbview)
  list(APPEND FBRT_MAN_PAGES view:fbview.1)
endif()

# Every folder the rules here and in the tools' folders install into, for
# the uninstall target (install_record.cmake).
set(FBRT_INSTALL_FOLDERS ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR}
  ${CMAKE_INSTALL_LIBDIR}/cmake/fbrt ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  ${CMAKE_INSTALL_INCLUDEDIR}/fbrt ${CMAKE_INSTALL_DATAROOTDIR}/doc/tubeclock
  ${FBRT_DEV_DOCDIR}/examples ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_MANDIR}/man3)

install(TARGETS fbrt fbrt_main EXPORT fbrtTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/runtime/include/fbrt
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(TARGETS tubeclock RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT clock)
if(TARGET fbshot)
  install(TARGETS fbshot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT clock)
endif()
# fbview is for desktops: it goes with `cmake --install`, in a component of
# its own that the Debian packages leave out, so that the clock's package
# does not depend on SDL2 and a window system.
if(TARGET fbview)
  install(TARGETS fbview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT view)
endif()

# Manual pages go out compressed, as Debian keeps them: gzip -9 without the
# name and time stamp, so that two builds give the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(FBRT_MAN_GZ)
foreach(entry ${FBRT_MAN_PAGES})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 component)
  list(GET parts 1 page)
  string(REGEX REPLACE ".*\\." "" section ${page})
  set(gz ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page} VERBATIM)
  list(APPEND FBRT_MAN_GZ ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()
add_custom_target(fbrt_man_pages ALL DEPENDS ${FBRT_MAN_GZ})

# Each package's documentation folder holds its copyright file; the
# developer's also the guide, the reference of the intrinsics, the README
# (which the guide points to for the display paths) and the examples, which
# build on their own against the installed package.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tubeclock COMPONENT clock)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright ${PROJECT_SOURCE_DIR}/docs/guide.md
  ${PROJECT_SOURCE_DIR}/docs/intrinsics.md ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${FBRT_DEV_DOCDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${FBRT_DEV_DOCDIR}/examples
  COMPONENT dev)

install(FILES ${PROJECT_SOURCE_DIR}/cmake/fbrtProgram.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/fbrt COMPONENT dev)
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
