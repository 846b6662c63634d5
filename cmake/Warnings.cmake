# Warnings everywhere for our own code; generated code opts out with -w.
add_compile_options(-Wall -Wextra -Wshadow)
if(ICOSPHERE_WERROR)
  add_compile_options(-Werror)
endif()

if(ICOSPHERE_SANITIZE OR ICOSPHERE_FUZZ)
  set(ICOSPHERE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${ICOSPHERE_SANITIZER_FLAGS})
  add_link_options(${ICOSPHERE_SANITIZER_FLAGS})
endif()
if(ICOSPHERE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (CC=clang CXX=clang++)")
  endif()
  # Coverage instrumentation for every library; only the fuzz targets link the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
