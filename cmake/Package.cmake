# What `cmake --install` adds to the libraries (installed by icosphere_library): the programs,
# the viewer's data, the CMake package and the documents; and the Debian package made by CPack.

# The programs of this build, each with its manual page docs/<program>.1 when there is one.
set(ICOSPHERE_PROGRAMS "")
foreach(program icosphere icosphere-export)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND ICOSPHERE_PROGRAMS ${program})
  endif()
endforeach()
# The viewer looks here when the working folder has no template (app/DataPath.h).
install(FILES ${ICOSPHERE_TEMPLATE_BMP} DESTINATION ${CMAKE_INSTALL_DATADIR}/icosphere)

# find_package(Icosphere 1.0 CONFIG): the targets Icosphere::<library>.
include(CMakePackageConfigHelpers)
set(ICOSPHERE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Icosphere)
install(EXPORT IcosphereTargets NAMESPACE Icosphere:: DESTINATION ${ICOSPHERE_CMAKE_DIR})
get_property(packages GLOBAL PROPERTY ICOSPHERE_FIND_DEPENDENCIES)
list(REMOVE_DUPLICATES packages)
set(ICOSPHERE_FIND_DEPENDENCIES "")
foreach(package ${packages})
  string(APPEND ICOSPHERE_FIND_DEPENDENCIES "find_dependency(${package})\n")
endforeach()
configure_package_config_file(cmake/IcosphereConfig.cmake.in ${CMAKE_BINARY_DIR}/IcosphereConfig.cmake
                              INSTALL_DESTINATION ${ICOSPHERE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/IcosphereConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/IcosphereConfig.cmake ${CMAKE_BINARY_DIR}/IcosphereConfigVersion.cmake
        DESTINATION ${ICOSPHERE_CMAKE_DIR})

# The libraries, for the package tests: tests/consumer/ links and checks each of them.
get_property(libraries GLOBAL PROPERTY ICOSPHERE_LIBRARIES)
list(JOIN libraries " " libraries)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/icosphere-libraries.txt CONTENT "${libraries}\n")
add_package_test(consumer_builds check)
add_package_test(debian_package check_deb)

# Debian wants documents compressed with gzip -9n: the changelog, the copyright beside it, and
# the manual pages.
set(ICOSPHERE_DOCS "")
function(icosphere_gzipped source destination)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/gzipped/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gzipped
                     COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source})
  set(ICOSPHERE_DOCS ${ICOSPHERE_DOCS} ${output} PARENT_SCOPE)
  install(FILES ${output} DESTINATION ${destination})
endfunction()
icosphere_gzipped(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${CMAKE_INSTALL_DOCDIR})
foreach(program ${ICOSPHERE_PROGRAMS})
  if(EXISTS ${PROJECT_SOURCE_DIR}/docs/${program}.1)
    icosphere_gzipped(${PROJECT_SOURCE_DIR}/docs/${program}.1 ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${ICOSPHERE_DOCS})
install(FILES cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: one package with the libraries, headers, CMake and pkg-config files and programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME icosphere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Icosphere team <icosphere@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and libraries for subdivided icosahedron spheres")
set(CPACK_PACKAGE_DESCRIPTION
    "An interactive OpenGL 3.3 viewer for an icosphere, a sphere made by\n"
    "subdividing a regular icosahedron, and the libraries it is made of, for\n"
    "other programs: meshes (geometry), vectors and matrices (math), BMP, PNG and\n"
    "JPEG pictures (image), a tokenizer and bitmap fonts (text), a stopwatch\n"
    "(timing) and mesh writers (export), with their headers, a CMake package and\n"
    "pkg-config files.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What building against the libraries needs besides them (OpenGL's gl.pc and libGL.so, ...).
get_property(debian_depends GLOBAL PROPERTY ICOSPHERE_DEBIAN_DEPENDS)
list(REMOVE_DUPLICATES debian_depends)
list(JOIN debian_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
