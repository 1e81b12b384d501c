# Run by the install itself (install(CODE), in every component): which of the
# folders it installs into it makes, for the uninstall target to take away
# again. That is only known before the first file goes in, so
# fbrt_folders_before() notes the ones not there yet, and fbrt_folders_after()
# keeps of those the ones there now, in FBRT_FOLDERS_RECORD. A folder that was
# there before, even empty, is not the install's and is never listed.
#
# FBRT_INSTALL_FOLDERS holds the destinations, relative to the prefix (or
# absolute); every folder between one and the prefix counts too.

# The install script and cmake -P set no policies of their own.
cmake_policy(VERSION 3.25)

function(fbrt_folders_candidates out)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(all)
  foreach(dest IN LISTS FBRT_INSTALL_FOLDERS)
    if(IS_ABSOLUTE "${dest}")
      set(dir "$ENV{DESTDIR}${dest}")
    else()
      set(dir "${root}/${dest}")
    endif()
    cmake_path(NORMAL_PATH dir)
    string(REGEX REPLACE "/+$" "" dir "${dir}")
    # Up to the prefix, or to the top for a destination outside it.
    while(NOT dir STREQUAL "" AND NOT dir STREQUAL "/" AND NOT dir STREQUAL "${root}")
      list(APPEND all "${dir}")
      cmake_path(GET dir PARENT_PATH parent)
      if(parent STREQUAL dir)
        break()
      endif()
      set(dir "${parent}")
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

function(fbrt_folders_before)
  fbrt_folders_candidates(candidates)
  set(missing)
  foreach(dir IN LISTS candidates)
    if(NOT EXISTS "${dir}" AND NOT IS_SYMLINK "${dir}")
      list(APPEND missing "${dir}")
    endif()
  endforeach()
  set(FBRT_FOLDERS_MISSING "${missing}" PARENT_SCOPE)
endfunction()

function(fbrt_folders_after)
  set(made)
  foreach(dir IN LISTS FBRT_FOLDERS_MISSING)
    if(IS_DIRECTORY "${dir}")
      list(APPEND made "${dir}")
    endif()
  endforeach()
  # An install over an earlier one into the same place finds the folders
  # that one made; they are still the install's.
  if(EXISTS "${FBRT_FOLDERS_RECORD}")
    fbrt_folders_candidates(candidates)
    file(STRINGS "${FBRT_FOLDERS_RECORD}" earlier)
    foreach(dir IN LISTS earlier)
      if(dir IN_LIST candidates AND IS_DIRECTORY "${dir}")
        list(APPEND made "${dir}")
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES made)
  list(JOIN made "\n" text)
  file(WRITE "${FBRT_FOLDERS_RECORD}" "${text}\n")
endfunction()
