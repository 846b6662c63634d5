# One function per kind of target, so that adding one is one line in the folder that owns it.

# icosphere_library(name SOURCES a.cpp b.cpp DEPS lib...): a static library of one folder,
# included by folder from the repository root ("geometry/Icosphere.h").
function(icosphere_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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

# add_export_test(name): tests/export/<name>.cpp, icosphere-export run as a process, its files
# judged by outside tools (assimp; the Khronos glTF validator, which scripts/test installs with npm).
function(add_export_test name)
  if(NOT ICOSPHERE_TESTS OR NOT ICOSPHERE_WITH_DISPLAY)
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
  add_dependencies(${name} icosphere-export icosahedron_template)
  gtest_discover_tests(${name} PROPERTIES LABELS export TIMEOUT 300 DISCOVERY_MODE PRE_TEST)
endfunction()

# add_bench(name lib...): bench/<name>.cpp, Google Benchmark; built, run by hand.
function(add_bench name)
  if(NOT ICOSPHERE_BENCH OR NOT ICOSPHERE_WITH_DISPLAY)
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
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
