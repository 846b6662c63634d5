# The OpenGL 3.3 core loader, generated at configure time by Debian's glad (python3-glad).
# Nothing generated is committed; the files live in the build folder.
find_program(GLAD_GENERATOR glad PATHS /usr/bin NO_DEFAULT_PATH)
find_program(GLAD_GENERATOR glad)
if(NOT GLAD_GENERATOR)
  message(FATAL_ERROR "glad not found: install Debian's python3-glad")
endif()

set(GLAD_OUT ${CMAKE_BINARY_DIR}/glad)
if(NOT EXISTS ${GLAD_OUT}/src/gl.c)
  # Debian's glad runs under Debian's own Python (its shebang), whatever python3 comes first on PATH.
  execute_process(
    COMMAND ${GLAD_GENERATOR} --api gl:core=3.3 --extensions "" --out-path ${GLAD_OUT} --quiet --reproducible c
    RESULT_VARIABLE glad_result
    OUTPUT_QUIET)
  if(NOT glad_result EQUAL 0 OR NOT EXISTS ${GLAD_OUT}/src/gl.c)
    message(FATAL_ERROR "glad failed to generate the OpenGL loader (${glad_result})")
  endif()
endif()

add_library(glad STATIC ${GLAD_OUT}/src/gl.c)
target_include_directories(glad SYSTEM PUBLIC ${GLAD_OUT}/include)
target_compile_options(glad PRIVATE -w)
