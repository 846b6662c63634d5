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

# emcc's JavaScript optimiser (-O1 and up) needs acorn from Debian's node modules.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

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
add_subdirectory(app)
# Only the options' parser is built to throw and catch (CLI11 reports through exceptions).
target_compile_options(command_line PRIVATE -fexceptions)
target_compile_options(viewer_options PRIVATE -fexceptions)
add_subdirectory(app/web)
if(ICOSPHERE_WEB_TESTS)
  enable_testing()
  add_subdirectory(tests/web)
endif()
