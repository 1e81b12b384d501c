# The uninstall target: cmake -DMANIFEST=... -DFOLDERS=... -P uninstall.cmake.
# Removes every file the install's manifest lists, then every folder the
# install made (as its record says) that is empty now, deepest first: a
# folder that was there before the install, or that holds anything else
# now, stays.
# The install script and cmake -P set no policies of their own.
cmake_policy(VERSION 3.25)

if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: there is no ${MANIFEST}, which cmake --install "
                      "of this build writes.")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR (EXISTS "${file}" AND NOT IS_DIRECTORY "${file}"))
    file(REMOVE "${file}")
    message(STATUS "Removed: ${file}")
  endif()
endforeach()

set(folders)
if(EXISTS "${FOLDERS}")
  file(STRINGS "${FOLDERS}" folders)
endif()
# In reverse order of their names a folder comes before the one holding it.
list(SORT folders ORDER DESCENDING)
foreach(dir IN LISTS folders)
  if(NOT IS_DIRECTORY "${dir}" OR IS_SYMLINK "${dir}")
    continue()
  endif()
  file(GLOB entries LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(entries)
    message(STATUS "Kept, not empty: ${dir}/")
    continue()
  endif()
  file(REMOVE_RECURSE "${dir}")
  message(STATUS "Removed: ${dir}/")
endforeach()
file(REMOVE "${MANIFEST}" "${FOLDERS}")
