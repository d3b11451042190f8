# GoogleTest on both targets: Debian's libgtest-dev natively, Debian's googletest
# sources compiled with the cross compiler for win32.
enable_testing()
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  set(VM_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VM_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(VM_GTEST_LIBS gmock gtest_main gtest)
else()
  find_package(GTest REQUIRED)
  set(VM_GTEST_LIBS GTest::gmock GTest::gtest_main GTest::gtest)
endif()

# vm_add_gtest(name SOURCES ... LIBS ... [PROPERTIES ...] [WINE_WRAPPER script]):
# one test program whose cases are discovered one by one, so ctest counts
# and reports each case. PROPERTIES are given to every case (RESOURCE_LOCK,
# TIMEOUT). WINE_WRAPPER: on win32 the program under Wine is run by this
# host script (which runs the rest of its command line), e.g.
# tests/support/with-rsyslog-streams for host peers the Windows program
# cannot start itself.
function(vm_add_gtest name)
  cmake_parse_arguments(ARG "" "WINE_WRAPPER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport ${VM_GTEST_LIBS})
  if(ARG_WINE_WRAPPER AND CMAKE_CROSSCOMPILING)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_WINE_WRAPPER};${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  if(ARG_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
  endif()
endfunction()

# Test cases that use the Service Control Manager with the services' own
# names (install, stop, mode) share the prefix's one manager: they take
# this lock so that they run one at a time.
set(VM_SERVICE_MANAGER_LOCK RESOURCE_LOCK vormetta-service-manager)

# Test cases that show windows on the X display take this lock, so that one
# dialog program at a time is on the screen and every screenshot shows only
# its own windows. Screenshots go to VM_SCREENSHOT_DIR.
set(VM_DISPLAY_LOCK RESOURCE_LOCK vormetta-display)
set(VM_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)
