# Windows builds with MinGW-w64 (presets win32, win64): what the cross build
# needs beyond the toolchain file. Included from KorvelPlatform.cmake.

# Where the build machine keeps what the cross build borrows (Debian's
# places by default).
set(KORVEL_BOOST_HEADERS /usr/include/boost CACHE PATH "Boost's header folder (Debian: libboost-dev)")
set(KORVEL_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: libgtest-dev)")

# The cross compiler must never see /usr/include, whose glibc headers would
# shadow its own; Boost is header-only, so a folder that holds nothing but a
# link to the boost headers gives it Boost alone.
set(korvel_boost_root ${PROJECT_BINARY_DIR}/boost-only)
file(MAKE_DIRECTORY ${korvel_boost_root})
file(CREATE_LINK ${KORVEL_BOOST_HEADERS} ${korvel_boost_root}/boost SYMBOLIC)
set(Boost_INCLUDE_DIR ${korvel_boost_root} CACHE PATH "Boost headers for the cross build" FORCE)
set(Boost_NO_BOOST_CMAKE ON)
include_directories(SYSTEM ${korvel_boost_root})

# Static run-time: an XLL (and every test program) imports only Windows' own
# DLLs, so nothing has to be copied beside it.
add_link_options(-static -static-libgcc -static-libstdc++)

# Programs built here run under Wine, through a wrapper that supplies a
# private prefix (by default inside the build folder).
set(KORVEL_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix for running the cross-built tests")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)
# Tests are listed when ctest runs, not at build time, so building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# GoogleTest, built for the target from its sources; find_package(GTest)
# then finds these targets.
if(KORVEL_BUILD_TESTS AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${KORVEL_GTEST_SOURCES} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
    "# GoogleTest is part of this build (cmake/KorvelWindows.cmake).\n")
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config-version.cmake
    "set(PACKAGE_VERSION_COMPATIBLE TRUE)\nset(PACKAGE_VERSION_EXACT FALSE)\n")
endif()

# The library's own Windows settings: see cmake/KorvelWindowsLibrary.cmake.
set(KORVEL_LIBRARY_SETTINGS ${CMAKE_CURRENT_LIST_DIR}/KorvelWindowsLibrary.cmake)
