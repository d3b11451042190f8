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

# Test cases that use the Service Control Manager with the services' own
# names (install, stop, mode) share the prefix's one manager: they take
# this lock so that they run one at a time.
set(VM_SERVICE_MANAGER_LOCK RESOURCE_LOCK vormetta-service-manager)

# Test cases that show windows on the X display take this lock, so that one
# dialog program at a time is on the screen and every screenshot shows only
# its own windows. Screenshots go to VM_SCREENSHOT_DIR.
set(VM_DISPLAY_LOCK RESOURCE_LOCK vormetta-display)
set(VM_SCREENSHOT_DIR ${CMAKE_BINARY_DIR}/screenshots)

# vm_add_gtest(name SOURCES ... [LIBS ...] [DEPENDS ...] [PROPERTIES ...]
#              [CASES ... LOCKS ...] [SCREENSHOTS] [WINE_WRAPPER script])
# Every test program is made here. It links the shared test support and
# GoogleTest; DEPENDS are the programs it starts, built before it. Its
# cases are discovered one by one, so ctest counts and reports each case,
# and PROPERTIES (RESOURCE_LOCK, TIMEOUT) are given to every case.
# CASES names the cases instead, for what the discovery cannot pass: LOCKS,
# several resource locks held at once; a named case that is skipped or
# missing then fails. SCREENSHOTS gives the program VM_SCREENSHOT_DIR.
# WINE_WRAPPER: on win32 the program under Wine is run by this host script
# (which runs the rest of its command line), e.g.
# tests/support/with-rsyslog-streams for host peers the Windows program
# cannot start itself.
function(vm_add_gtest name)
  cmake_parse_arguments(ARG "SCREENSHOTS" "WINE_WRAPPER" "SOURCES;LIBS;DEPENDS;PROPERTIES;CASES;LOCKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support ${VM_GTEST_LIBS})
  if(ARG_WINE_WRAPPER AND CMAKE_CROSSCOMPILING)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_WINE_WRAPPER};${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(ARG_SCREENSHOTS)
    target_compile_definitions(${name} PRIVATE VM_SCREENSHOT_DIR="${VM_SCREENSHOT_DIR}")
  endif()
  if(ARG_CASES)
    foreach(case ${ARG_CASES})
      add_test(NAME ${case} COMMAND ${name} --gtest_filter=${case})
      set_tests_properties(${case} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}" ${ARG_PROPERTIES}
        FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|0 tests from")
    endforeach()
  elseif(ARG_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
  endif()
endfunction()
