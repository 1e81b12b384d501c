# The sanitizer builds. FBRT_SANITIZE: AddressSanitizer and
# UndefinedBehaviorSanitizer. FBRT_SANITIZE_THREAD: ThreadSanitizer, which
# cannot share a process with AddressSanitizer. FBRT_FUZZ: libFuzzer's
# coverage feedback with the first two.
option(FBRT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(FBRT_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
option(FBRT_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)

if(FBRT_SANITIZE AND FBRT_SANITIZE_THREAD)
  message(FATAL_ERROR "FBRT_SANITIZE and FBRT_SANITIZE_THREAD cannot be used together")
endif()
if(FBRT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(FBRT_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(FBRT_FUZZ)
  # Everything gets coverage feedback; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
