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
if(ICOSPHERE_TSAN)
  if(ICOSPHERE_SANITIZE OR ICOSPHERE_FUZZ)
    message(FATAL_ERROR "ThreadSanitizer does not go with AddressSanitizer: build ICOSPHERE_TSAN apart")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ICOSPHERE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (CC=clang CXX=clang++)")
  endif()
  # Coverage instrumentation for every library; only the fuzz targets link the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Debian's hardening flags in every optimised build (fortified functions need optimisation):
# checked buffer functions, a stack protector for functions with arrays, and relocations made
# read-only and bound at start.
# The web page has neither: emscripten has no stack guard and WebAssembly no relocations.
if(NOT EMSCRIPTEN)
  foreach(flag -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  endforeach()
  add_link_options($<$<NOT:$<CONFIG:Debug>>:LINKER:-z,relro,-z,now>)
endif()
