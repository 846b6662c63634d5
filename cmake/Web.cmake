# The web build (emcmake cmake): the libraries that need no window, the viewer's options and the
# page of app/web, drawn with WebGL 2; its tests drive the page in headless Chromium (tests/web).
# Only the platform layer differs from the desktop: no GLFW package, loader or OpenGL library here,
# since emscripten brings GLFW 3 and the browser brings GL.

set(ICOSPHERE_WITH_DISPLAY OFF)
set(ICOSPHERE_BENCH OFF)
set(ICOSPHERE_FUZZ OFF)
# The browser decodes PNG and JPEG itself; BMP files go through Image::Bmp.
set(ICOSPHERE_IMAGE_CODECS OFF)
# The C++ tests run on the desktop; here only the page's own tests.
set(ICOSPHERE_WEB_TESTS ${ICOSPHERE_TESTS})
set(ICOSPHERE_TESTS OFF)

# emcc's JavaScript optimiser (-O1 and up) needs acorn from Debian's node modules. Closure
# Compiler, from npm (scripts/common.sh installs it pinned into build/web/npm), minifies the
# JavaScript to less than half; without it the page works the same and is larger.
set(ICOSPHERE_CLOSURE_COMPILER ${CMAKE_BINARY_DIR}/npm/node_modules/.bin/google-closure-compiler
    CACHE FILEPATH "Closure Compiler for the page's JavaScript (npm: google-closure-compiler)")
set(ICOSPHERE_PAGE_CLOSURE OFF)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
if(EXISTS ${ICOSPHERE_CLOSURE_COMPILER})
  set(ICOSPHERE_PAGE_CLOSURE ON)
  list(APPEND CMAKE_CXX_LINKER_LAUNCHER EM_CLOSURE_COMPILER=${ICOSPHERE_CLOSURE_COMPILER})
else()
  message(STATUS "No Closure Compiler at ${ICOSPHERE_CLOSURE_COMPILER}: the page's JavaScript is left larger")
endif()
# The page is downloaded before anything is drawn: its code is built for size (-Oz), but for the
# loops on the way to the first frame, set below. Each target gets one level only: emcc does not
# let a later -O override an earlier one.
string(REPLACE "-O3" "" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
string(REPLACE "-O3" "" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-Oz)
  add_link_options(-Oz)
endif()

# CLI11 is header-only; its Debian config would put /usr/include, with the host's C library, before
# emscripten's. Only its own folder is made visible, through a link in the build folder.
find_path(ICOSPHERE_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ICOSPHERE_CLI11_INCLUDE)
  message(FATAL_ERROR "CLI11 not found: install Debian's libcli11-dev")
endif()
set(cli11_dir ${CMAKE_BINARY_DIR}/cli11)
file(MAKE_DIRECTORY ${cli11_dir}/include)
file(CREATE_LINK ${ICOSPHERE_CLI11_INCLUDE}/CLI ${cli11_dir}/include/CLI SYMBOLIC)
file(WRITE ${cli11_dir}/CLI11Config.cmake
  "add_library(CLI11::CLI11 INTERFACE IMPORTED)\n"
  "set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cli11_dir}/include)\n")
set(CLI11_DIR ${cli11_dir} CACHE PATH "CLI11's package for the web build" FORCE)

# The page's files, together in one folder.
set(ICOSPHERE_PAGE_DIR ${CMAKE_BINARY_DIR}/page)

# The gl library of WebGL 2, from the page's folder.
add_subdirectory(app/web/gl ${CMAKE_BINARY_DIR}/gl)
add_subdirectory(math)
add_subdirectory(timing)
add_subdirectory(geometry)
add_subdirectory(files)
add_subdirectory(image)
add_subdirectory(text)
# Of the programs' folders, the page needs the command-line layer and the viewer's core.
add_subdirectory(app/cli)
add_subdirectory(app/viewer)
# On the way to the first frame, drawing the template, building the mesh, reading the font and
# starting the viewer are loops that want inlining: these are built for speed (at -Oz the
# template alone took 150 ms, at -O2 40; the page grows by 4 KB over the wire).
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  foreach(hot geometry text viewer)
    get_target_property(options ${hot} COMPILE_OPTIONS)
    list(REMOVE_ITEM options -Oz)
    set_target_properties(${hot} PROPERTIES COMPILE_OPTIONS "${options};-O2")
  endforeach()
endif()
add_subdirectory(app/web)
if(ICOSPHERE_WEB_TESTS)
  enable_testing()
  add_subdirectory(tests/web)
endif()
