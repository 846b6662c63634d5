# One function per kind of target, so that adding one is one line in the folder that owns it.

# Libraries go to Debian's multiarch folder under any prefix (/usr/local/lib/x86_64-linux-gnu is
# on the default linker, pkg-config and CMake search paths too), as Debian packages expect.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)

# Outside libraries a library may depend on: "pattern|module|package|debian|flag", where pattern
# is a regular expression matching the target or name given in DEPS or PRIVATE_DEPS, module its
# pkg-config module (- for none), package what the installed CMake config finds again (- for
# nothing to find), debian the Debian packages that building against ours needs (separated by
# commas, - for none) and flag the linker flag that stands for it where there is no module (- for
# none).
set(ICOSPHERE_OUTSIDE_DEPS
  "^OpenGL::GL$|gl|OpenGL|libgl-dev|-"
  "^PNG::PNG$|libpng|PNG|libpng-dev|-"
  "^PkgConfig::TurboJPEG$|libturbojpeg|TurboJPEG|libturbojpeg0-dev,pkg-config|-"
  "^dl$|-|-|-|-ldl")

# icosphere_library(name DESCRIPTION text SOURCES a.cpp... DEPS lib... PRIVATE_DEPS lib...
#                   PRIVATE_HEADERS a.h... [NO_HEADERS] EXPORTS Name...): the library of one
# folder, static unless BUILD_SHARED_LIBS is on, named libicosphere-<name>. Its headers are
# included by folder, as "geometry/Icosphere.h" (from the repository root in the build, from
# include/icosphere/ once installed) or as <icosphere/geometry/Icosphere.h> (from include/ once
# installed). Installs the library, the folder's headers but PRIVATE_HEADERS (none with
# NO_HEADERS, for a second library whose headers the folder's first one installs), and
# icosphere-<name>.pc (DESCRIPTION is its one line), and exports the target as Icosphere::<name>.
# DEPS (public: the headers need them) and PRIVATE_DEPS (for the sources only) are our libraries
# or ICOSPHERE_OUTSIDE_DEPS. EXPORTS names the classes, namespaces, functions and globals of the
# public headers: a shared library exports their symbols and hides all others.
function(icosphere_library name)
  cmake_parse_arguments(ARG "NO_HEADERS" "DESCRIPTION" "SOURCES;DEPS;PRIVATE_DEPS;PRIVATE_HEADERS;EXPORTS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  add_library(Icosphere::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/icosphere>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME icosphere-${name}
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  if(BUILD_SHARED_LIBS)
    icosphere_export_only(${name} ${ARG_EXPORTS})
  endif()

  install(TARGETS ${name} EXPORT IcosphereTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
  if(NOT ARG_NO_HEADERS)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header ${ARG_PRIVATE_HEADERS})
      list(REMOVE_ITEM headers ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    endforeach()
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/icosphere/${folder} COMPONENT Development)
  endif()
  icosphere_pkg_config(${name} "${ARG_DESCRIPTION}" DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY ICOSPHERE_LIBRARIES ${name})
endfunction()

# The linker's version script of a shared library: the symbols of the given C++ names are global,
# all else is local. In the script's globs ? stands for one character: the space of "vtable for
# X", or in X?* the first one after the name (members' ::, a function's parameters, an ABI tag).
function(icosphere_export_only name)
  if(NOT ARGN)
    message(FATAL_ERROR "icosphere_library(${name}): list the public classes, namespaces and globals in EXPORTS")
  endif()
  set(patterns "")
  foreach(n ${ARGN})
    foreach(prefix "" vtable?for? typeinfo?for? typeinfo?name?for?)
      string(APPEND patterns "      ${prefix}${n};\n      ${prefix}${n}?*;\n")
    endforeach()
  endforeach()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${map}
       CONTENT "{\n  global:\n    extern \"C++\" {\n${patterns}    };\n  local: *;\n};\n")
  # Without --as-needed every library records the C library, as Debian requires, even one that
  # calls nothing in it (math).
  target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined -Wl,--no-as-needed)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# icosphere-<name>.pc from cmake/icosphere.pc.in. Our libraries and outside ones that a DEPS names
# are required publicly (the headers need them). What PRIVATE_DEPS names is required publicly too
# for a static library, so that a plain `pkg-config --libs` links, and privately for a shared one.
# Also records, per library, the packages the CMake config must find for it (what the link
# interface names: for a shared library its DEPS alone) and the Debian packages that building
# against it needs (with pkg-config, also those of the private modules).
function(icosphere_pkg_config name description)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  # requires, libs: public; requires_private, libs_private: pkg-config's private fields.
  foreach(list requires requires_private libs libs_private packages debian)
    set(${list} "")
  endforeach()
  foreach(scope public private)
    if(scope STREQUAL "public")
      set(deps ${ARG_DEPS})
    else()
      set(deps ${ARG_PRIVATE_DEPS})
    endif()
    # Private only in a shared library: a static one's users link what it links.
    set(field "")
    if(scope STREQUAL "private" AND BUILD_SHARED_LIBS)
      set(field _private)
    endif()
    foreach(dep ${deps})
      set(found FALSE)
      foreach(entry ${ICOSPHERE_OUTSIDE_DEPS})
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 pattern)
        if(NOT dep MATCHES "${pattern}")
          continue()
        endif()
        set(found TRUE)
        list(GET entry 1 entry_module)
        list(GET entry 2 entry_package)
        list(GET entry 3 entry_debian)
        list(GET entry 4 entry_flag)
        string(REPLACE "," ";" entry_debian "${entry_debian}")
        list(APPEND requires${field} ${entry_module})
        list(APPEND libs${field} ${entry_flag})
        # pkg-config reads the private modules too (their Cflags), CMake only the link interface.
        list(APPEND debian ${entry_debian})
        if(NOT field)
          list(APPEND packages ${entry_package})
        endif()
      endforeach()
      if(NOT found)
        if(NOT TARGET ${dep})
          message(FATAL_ERROR "icosphere_library(${name}): add ${dep} to ICOSPHERE_OUTSIDE_DEPS")
        endif()
        list(APPEND requires${field} icosphere-${dep})
        # Our libraries this one needs, for the CMake config's closure over components.
        set_property(GLOBAL APPEND PROPERTY ICOSPHERE_USES_${name} ${dep})
      endif()
    endforeach()
  endforeach()
  foreach(list requires requires_private libs libs_private packages debian)
    list(REMOVE_ITEM ${list} "-")
  endforeach()
  set_property(GLOBAL PROPERTY ICOSPHERE_PACKAGES_${name} ${packages})
  set_property(GLOBAL APPEND PROPERTY ICOSPHERE_DEBIAN_DEPENDS ${debian})
  list(JOIN requires " " PC_REQUIRES)
  list(JOIN requires_private " " PC_REQUIRES_PRIVATE)
  list(JOIN libs " " PC_LIBS)
  list(JOIN libs_private " " PC_LIBS_PRIVATE)
  set(PC_NAME ${name})
  set(PC_DESCRIPTION "${description}")
  # The prefix is found from the file's own folder, so the package can move to any prefix.
  file(RELATIVE_PATH PC_PREFIX_FROM_PCFILEDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" PC_PREFIX_FROM_PCFILEDIR ${PC_PREFIX_FROM_PCFILEDIR})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/icosphere.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/icosphere-${name}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/icosphere-${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT Development)
endfunction()

# add_unit_test(name lib...): tests/unit/<name>.cpp, no display needed. The target
# <folder>_unit_tests builds the unit tests declared in one folder ("geometry_unit_tests").
function(add_unit_test name)
  if(NOT ICOSPHERE_TESTS)
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/unit/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_MODE PRE_TEST)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT TARGET ${folder}_unit_tests)
    add_custom_target(${folder}_unit_tests)
  endif()
  add_dependencies(${folder}_unit_tests ${name})
endfunction()

# add_gl_test(name lib...): tests/gl/<name>.cpp, a hidden window on a private Xvfb display.
function(add_gl_test name)
  if(NOT ICOSPHERE_TESTS OR NOT ICOSPHERE_WITH_DISPLAY)
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/gl/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} gl_test_support GTest::gtest)
  gtest_discover_tests(${name} PROPERTIES LABELS gl DISCOVERY_MODE PRE_TEST)
endfunction()

# add_e2e_test(name): tests/e2e/<name>.cpp, the real viewer under its own Xvfb display.
function(add_e2e_test name)
  if(NOT ICOSPHERE_TESTS OR NOT ICOSPHERE_WITH_DISPLAY)
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/e2e/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} x_session GTest::gtest_main)
  add_dependencies(${name} icosphere)
  gtest_discover_tests(${name} PROPERTIES LABELS e2e TIMEOUT 300 DISCOVERY_MODE PRE_TEST)
endfunction()

# add_package_test(name script): tests/consumer/<script> run on this build's installation.
function(add_package_test name script)
  if(NOT ICOSPHERE_TESTS OR NOT ICOSPHERE_WITH_DISPLAY)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/consumer/${script} ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS package TIMEOUT 600)
endfunction()

# add_export_test(name [DISPLAY_FREE]): tests/export/<name>.cpp, icosphere-export run as a process,
# its files judged by outside tools (assimp; the Khronos glTF validator, which scripts/test installs
# with npm). DISPLAY_FREE: it needs nothing the display-free build leaves out (the sanitizer build
# runs it too).
function(add_export_test name)
  cmake_parse_arguments(ARG "DISPLAY_FREE" "" "" ${ARGN})
  if(NOT ICOSPHERE_TESTS OR NOT (ICOSPHERE_WITH_DISPLAY OR ARG_DISPLAY_FREE))
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/export/${name}.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ICOSPHERE_EXPORT="$<TARGET_FILE:icosphere-export>"
    ICOSPHERE_VERSION="${PROJECT_VERSION}"
    ICOSPHERE_TEMPLATE="${ICOSPHERE_TEMPLATE_BMP}"
    GLTF_VALIDATOR_DIR="${ICOSPHERE_NPM_DIR}/node_modules/gltf-validator"
    TEST_EXPORT_DIR="${PROJECT_SOURCE_DIR}/tests/export"
    TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  add_dependencies(${name} icosphere-export)
  if(ICOSPHERE_WITH_DISPLAY)
    add_dependencies(${name} icosahedron_template)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS export TIMEOUT 300 DISCOVERY_MODE PRE_TEST)
endfunction()

# add_bench(name lib...): bench/<name>.cpp, Google Benchmark; built, run by hand. It includes the
# benchmarks' and the tests' helpers from the repository root.
function(add_bench name)
  if(NOT ICOSPHERE_BENCH OR NOT ICOSPHERE_WITH_DISPLAY)
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()

# add_fuzz_target(name RUNS n SEEDS dir... LIBS lib...): fuzz/<name>.cpp; ctest runs it for a
# fixed number of runs, writing new inputs to a fresh folder so the seed folders stay untouched.
function(add_fuzz_target name)
  if(NOT ICOSPHERE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RUNS" "SEEDS;LIBS" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/fuzz/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   $<TARGET_FILE:${name}> -runs=${ARG_RUNS} -seed=1 -max_len=65536 ${corpus} ${ARG_SEEDS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 900)
  file(MAKE_DIRECTORY ${corpus})
endfunction()

# add_script_test(name): tests/scripts/<name>.sh, run by bash with the repository root as argument.
function(add_script_test name)
  if(NOT ICOSPHERE_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/${name}.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES LABELS script)
endfunction()
