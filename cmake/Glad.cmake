# The OpenGL 3.3 core loader, generated at configure time by Debian's glad (python3-glad).
# Nothing generated is committed; the files live in the build folder.
find_program(GLAD_GENERATOR glad PATHS /usr/bin NO_DEFAULT_PATH)
find_program(GLAD_GENERATOR glad)
if(NOT GLAD_GENERATOR)
  message(FATAL_ERROR "glad not found: install Debian's python3-glad")
endif()

set(GLAD_OUT ${CMAKE_BINARY_DIR}/glad)
# --loader adds gladLoaderLoadGL(), which finds the entry points without GLFW: the text library
# loads its own private copy with it when no program has loaded that copy (a shared or installed
# text library).
set(GLAD_ARGS --api gl:core=3.3 --extensions= --out-path ${GLAD_OUT} --quiet --reproducible c --loader)
set(GLAD_STAMP ${GLAD_OUT}/arguments.txt)
if(EXISTS ${GLAD_STAMP})
  file(READ ${GLAD_STAMP} glad_made_with)
endif()
if(NOT EXISTS ${GLAD_OUT}/src/gl.c OR NOT glad_made_with STREQUAL "${GLAD_ARGS}")
  file(REMOVE_RECURSE ${GLAD_OUT})
  # Debian's glad runs under Debian's own Python (its shebang), whatever python3 comes first on PATH.
  execute_process(
    COMMAND ${GLAD_GENERATOR} ${GLAD_ARGS}
    RESULT_VARIABLE glad_result
    OUTPUT_QUIET)
  if(NOT glad_result EQUAL 0 OR NOT EXISTS ${GLAD_OUT}/src/gl.c)
    message(FATAL_ERROR "glad failed to generate the OpenGL loader (${glad_result})")
  endif()
  file(WRITE ${GLAD_STAMP} "${GLAD_ARGS}")
endif()

# The objects are built once, position-independent, and go both into the static `glad` that the
# programs and tests link and into the text library, so that neither an installed nor a shared
# text library needs a loader from outside.
add_library(glad_objects OBJECT ${GLAD_OUT}/src/gl.c)
target_include_directories(glad_objects SYSTEM PUBLIC ${GLAD_OUT}/include)
target_compile_options(glad_objects PRIVATE -w)
set_target_properties(glad_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(glad STATIC $<TARGET_OBJECTS:glad_objects>)
target_include_directories(glad SYSTEM PUBLIC ${GLAD_OUT}/include)
