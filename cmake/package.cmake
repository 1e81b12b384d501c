# Debian packages: tubeclock (the clock and fbshot with their manual pages; the
# library is linked in statically) and libfbrt-dev (headers, static libraries,
# pkg-config file, CMake package, the guide, the reference and the examples).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fbrt)
set(CPACK_PACKAGE_VENDOR "fbrt developers")
set(CPACK_PACKAGE_CONTACT "fbrt developers <maintainers@users.noreply.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL clock dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)

set(CPACK_DEBIAN_CLOCK_PACKAGE_NAME tubeclock)
set(CPACK_DEBIAN_CLOCK_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_CLOCK_DESCRIPTION
  "Full-screen clock for the Linux framebuffer console\n The time in glowing display-tube pictures, on /dev/fb0, without a window system.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libfbrt-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libasound2-dev, libdrm-dev, pkg-config, g++ (>= 4:12)")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Run-time library for full-screen framebuffer console programs\n Headers, static libraries, pkg-config file and CMake package of fbrt,\n with its guide, the reference of every intrinsic and example programs.")

include(CPack)
