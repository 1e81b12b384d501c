# What the uninstall target needs besides install_manifest.txt: the folders
# an install made. Which ones it made is known only before its first file
# goes in, so fbrt_install_record_begin() adds the first install rule of the
# project, before those of every folder, and fbrt_install_record_end() the
# last one, and the uninstall target (see installed_folders.cmake for what
# they run). FBRT_INSTALL_FOLDERS lists every folder the rules install into,
# relative to the prefix; one left out would stay behind, empty, which the
# uninstall test (an install into an empty prefix must leave it empty) finds.

function(fbrt_install_record_begin)
  install(CODE "include(\"${PROJECT_BINARY_DIR}/install_destinations.cmake\")
    fbrt_folders_before()" ALL_COMPONENTS)
endfunction()

function(fbrt_install_record_end)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/install_destinations.cmake @ONLY CONTENT
"set(FBRT_INSTALL_FOLDERS \"@FBRT_INSTALL_FOLDERS@\")
include(\"@PROJECT_SOURCE_DIR@/cmake/installed_folders.cmake\")
")
  # Beside the manifest of the same install, named as CMake names that.
  install(CODE "if(CMAKE_INSTALL_COMPONENT)
      set(FBRT_FOLDERS_RECORD \"${PROJECT_BINARY_DIR}/install_folders_\${CMAKE_INSTALL_COMPONENT}.txt\")
    else()
      set(FBRT_FOLDERS_RECORD \"${PROJECT_BINARY_DIR}/install_folders.txt\")
    endif()
    fbrt_folders_after()" ALL_COMPONENTS)
  # Takes away what `cmake --install` of this build put in place: the files
  # of its manifest and the folders it made for them, and nothing else.
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            -DFOLDERS=${PROJECT_BINARY_DIR}/install_folders.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing what cmake --install of this build installed"
    VERBATIM)
endfunction()
