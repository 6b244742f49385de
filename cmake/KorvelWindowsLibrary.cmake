# Windows settings of the one shared library, included by KorvelLibrary.cmake:
# korvel32.xll for 32-bit Excel, korvel64.xll for 64-bit Excel.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(korvel_xll_name korvel32)
  # Excel looks entry points up by their plain names (xlAutoOpen); 32-bit
  # __stdcall would otherwise export them as xlAutoOpen@0.
  target_link_options(korvel PRIVATE -Wl,--kill-at)
else()
  set(korvel_xll_name korvel64)
endif()
set_target_properties(korvel PROPERTIES
  OUTPUT_NAME ${korvel_xll_name}
  PREFIX ""
  SUFFIX ".xll"
  IMPORT_PREFIX "lib"
  IMPORT_SUFFIX ".dll.a")
# The shipped add-ins carry no symbols or debug sections in release builds.
target_link_options(korvel PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
