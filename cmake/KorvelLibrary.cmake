# The one Korvel library: every module's objects in one shared library
# (libkorvel.so on Linux, korvel32.xll / korvel64.xll on Windows), plus its
# install rules and CMake package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(korvel SHARED ${PROJECT_SOURCE_DIR}/cmake/korvel_library.cpp)
add_library(korvel::korvel ALIAS korvel)
target_link_libraries(korvel PRIVATE korvel_warnings)
get_property(korvel_modules GLOBAL PROPERTY KORVEL_MODULES)
foreach(m IN LISTS korvel_modules)
  target_link_libraries(korvel PRIVATE korvel_${m}_objects)
endforeach()
# korvel.h needs C++17: a program that links korvel::korvel, installed or
# not, gets it from the target.
target_compile_features(korvel PUBLIC cxx_std_17)
target_include_directories(korvel INTERFACE
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(korvel PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
if(KORVEL_LIBRARY_SETTINGS)
  include(${KORVEL_LIBRARY_SETTINGS})
endif()

# In the build tree the exported headers appear as <korvel/...>, as they do installed.
set(korvel_public_headers engine/korvel.h engine/korvel_export.h engine/gnuplot.hpp engine/gnuplot_entry.h)
foreach(h IN LISTS korvel_public_headers)
  get_filename_component(n ${h} NAME)
  configure_file(${PROJECT_SOURCE_DIR}/${h} ${PROJECT_BINARY_DIR}/include/korvel/${n} COPYONLY)
endforeach()

install(TARGETS korvel EXPORT korvelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${korvel_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvel)
install(EXPORT korvelTargets NAMESPACE korvel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/korvel)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/korvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/korvelConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/korvel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/korvelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/korvelConfig.cmake ${PROJECT_BINARY_DIR}/korvelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/korvel)
