# What `cmake --install` adds to the libraries (installed by icosphere_library): the programs,
# the viewer's data, the CMake package and the documents; and the two Debian packages made by
# CPack: icosphere (component Runtime: programs, data, shared libraries) and icosphere-dev
# (component Development: headers, static libraries, the .so links, CMake and pkg-config files);
# with ICOSPHERE_PYTHON a third, python3-icosphere (component Python: the module and its stub).

# The programs of this build, each with its manual page docs/<program>.1 when there is one.
set(ICOSPHERE_PROGRAMS "")
foreach(program icosphere icosphere-export)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    list(APPEND ICOSPHERE_PROGRAMS ${program})
  endif()
endforeach()
# The viewer looks here when the working folder has no template (app/viewer/DataPath.h).
install(FILES ${ICOSPHERE_TEMPLATE_BMP} DESTINATION ${CMAKE_INSTALL_DATADIR}/icosphere COMPONENT Runtime)

# Shared libraries are found from where the programs and libraries lie, under any prefix, with no
# LD_LIBRARY_PATH; under /usr, where the system's linker looks anyway and Debian forbids run paths,
# the install leaves none.
get_property(libraries GLOBAL PROPERTY ICOSPHERE_LIBRARIES)
if(BUILD_SHARED_LIBS)
  file(RELATIVE_PATH lib_from_bin /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  foreach(target ${ICOSPHERE_PROGRAMS} ${libraries})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL EXECUTABLE)
      set(destination ${CMAKE_INSTALL_BINDIR})
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
    else()
      set(destination ${CMAKE_INSTALL_LIBDIR})
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
    install(CODE "if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
  file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}/usr/${destination}/$<TARGET_FILE_NAME:${target}>\")
endif()" COMPONENT Runtime)
  endforeach()
endif()

# find_package(Icosphere 1.0 CONFIG [COMPONENTS library...]): the targets Icosphere::<library>.
# Per library, the config knows the libraries of ours it needs and the outside packages its link
# interface names, so that it finds only those of the libraries asked for.
include(CMakePackageConfigHelpers)
set(ICOSPHERE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Icosphere)
install(EXPORT IcosphereTargets NAMESPACE Icosphere:: DESTINATION ${ICOSPHERE_CMAKE_DIR} COMPONENT Development)
set(ICOSPHERE_COMPONENT_TABLE "set(_icosphere_libraries ${libraries})\n")
foreach(library ${libraries})
  get_property(uses GLOBAL PROPERTY ICOSPHERE_USES_${library})
  get_property(packages GLOBAL PROPERTY ICOSPHERE_PACKAGES_${library})
  string(APPEND ICOSPHERE_COMPONENT_TABLE "set(_icosphere_uses_${library} ${uses})\n"
                                          "set(_icosphere_packages_${library} ${packages})\n")
endforeach()
configure_package_config_file(cmake/IcosphereConfig.cmake.in ${CMAKE_BINARY_DIR}/IcosphereConfig.cmake
                              INSTALL_DESTINATION ${ICOSPHERE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/IcosphereConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/IcosphereConfig.cmake ${CMAKE_BINARY_DIR}/IcosphereConfigVersion.cmake
        DESTINATION ${ICOSPHERE_CMAKE_DIR} COMPONENT Development)

# The libraries, for the package tests: tests/consumer/ links and checks each of them.
list(JOIN libraries " " library_list)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/icosphere-libraries.txt CONTENT "${library_list}\n")
add_package_test(consumer_builds check)
add_package_test(debian_package check_deb)

# Debian wants documents compressed with gzip -9n: the changelog, the copyright beside it (in
# each package's own folder), and the manual pages.
set(ICOSPHERE_DOCS "")
function(icosphere_gzipped source)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/gzipped/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gzipped
                     COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source})
  set(ICOSPHERE_DOCS ${ICOSPHERE_DOCS} ${output} PARENT_SCOPE)
  set(gzipped ${output} PARENT_SCOPE)
endfunction()
icosphere_gzipped(${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
set(ICOSPHERE_PACKAGES icosphere:Runtime icosphere-dev:Development)
if(TARGET icosphere_python)
  list(APPEND ICOSPHERE_PACKAGES python3-icosphere:Python)
endif()
foreach(package ${ICOSPHERE_PACKAGES})
  string(REPLACE ":" ";" package ${package})
  list(GET package 0 name)
  list(GET package 1 component)
  install(FILES ${gzipped} cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name}
          COMPONENT ${component})
endforeach()
foreach(program ${ICOSPHERE_PROGRAMS})
  if(EXISTS ${PROJECT_SOURCE_DIR}/docs/${program}.1)
    icosphere_gzipped(${PROJECT_SOURCE_DIR}/docs/${program}.1)
    install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
  endif()
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${ICOSPHERE_DOCS})

# cpack -G DEB: the two packages.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_PACKAGE_NAME icosphere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Icosphere project <icosphere@example.org>")
# Installed under DESTDIR with the prefix /usr itself, as the run path rule above needs.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME icosphere)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME icosphere-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "viewer and exporter for subdivided icosahedron spheres\n"
  "An interactive OpenGL 3.3 viewer for an icosphere, a sphere made by\n"
  "subdividing a regular icosahedron, and icosphere-export, which writes the\n"
  "mesh as Wavefront OBJ, PLY, STL or binary glTF, with its texture where the\n"
  "format holds one.")
string(CONCAT CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "libraries for subdivided icosahedron spheres - development files\n"
  "The libraries the icosphere viewer is made of, for other programs: meshes\n"
  "(geometry, and geometry-gl for fixed-function drawing), vectors and\n"
  "matrices (math), BMP, PNG and JPEG pictures (image), a tokenizer and bitmap\n"
  "fonts (text), OpenGL entry points and shader programs (gl), a stopwatch\n"
  "(timing) and mesh writers (export), with their headers, a CMake package and\n"
  "pkg-config files.")
# The runtime package also needs what the libraries open at run time, which dpkg-shlibdeps cannot
# see; the development package needs what building against the libraries needs besides them
# (libGL.so, libpng's and TurboJPEG's files for static libraries; the shared libraries themselves).
get_property(runtime_depends GLOBAL PROPERTY ICOSPHERE_RUNTIME_DEPENDS)
list(REMOVE_DUPLICATES runtime_depends)
list(JOIN runtime_depends ", " CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS)
get_property(debian_depends GLOBAL PROPERTY ICOSPHERE_DEBIAN_DEPENDS)
if(BUILD_SHARED_LIBS)
  list(PREPEND debian_depends "icosphere (= ${PROJECT_VERSION})")
endif()
list(REMOVE_DUPLICATES debian_depends)
list(JOIN debian_depends ", " CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS)
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # What lintian is told to expect of this package, and why.
  install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME icosphere COMPONENT Runtime)
endif()
if(TARGET icosphere_python)
  # The module links the static libraries: it needs only what they need, which dpkg-shlibdeps finds,
  # the Python it was built for, and numpy.
  list(APPEND CPACK_COMPONENTS_ALL Python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-icosphere)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
  get_property(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS GLOBAL PROPERTY ICOSPHERE_PYTHON_DEPENDS)
  string(CONCAT CPACK_COMPONENT_PYTHON_DESCRIPTION
    "subdivided icosahedron spheres for Python 3 as numpy arrays\n"
    "The icosphere module builds icospheres, spheres made by subdividing a\n"
    "regular icosahedron, flat or smooth, with texture coordinates for the\n"
    "icosahedron net or a longitude-latitude map, as numpy arrays of positions,\n"
    "normals, texture coordinates and triangles. It writes them as Wavefront OBJ,\n"
    "PLY, STL or binary glTF files as icosphere-export does, and reads PNG, JPEG\n"
    "and BMP pictures.")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
