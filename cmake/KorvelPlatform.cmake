# Which platform implementation files the modules build: posix or win32.
if(WIN32)
  set(KORVEL_PLATFORM win32)
  include(KorvelWindows)
else()
  set(KORVEL_PLATFORM posix)
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(KORVEL_WARNINGS -Wall -Wextra -Wpedantic)
endif()
