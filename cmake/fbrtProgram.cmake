# fbrt_program(NAME SOURCES...): a program on top of fbrt. Its sources provide
# progrm; fbrt::fbrt_main provides main. The same definition serves the build
# tree and the installed CMake package.
function(fbrt_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE fbrt::fbrt_main fbrt::fbrt)
  target_compile_features(${name} PRIVATE cxx_std_20)
  # The C++ run-time linked in: loading and relocating the shared one at
  # every start costs more than half a millisecond before the first output.
  # Sanitizer builds keep the shared one, which their run-time expects.
  if(NOT FBRT_SANITIZE AND NOT FBRT_SANITIZE_THREAD AND NOT FBRT_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
