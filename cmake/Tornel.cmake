# Build helpers shared by every module.

# Adds every child folder of DIR that has a CMakeLists.txt, in name order.
# Targets may refer to each other regardless of that order.
function(tornel_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/${child} AND EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir}/${child} ${CMAKE_BINARY_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# tornel_test_runs(TEST program...): the test runs these programs, so it is linked only once they are
# built. Only the link waits: the test's own files compile while the programs link, which matters for
# the sanitize build's long whole-program links.
function(tornel_test_runs test)
  foreach(program IN LISTS ARGN)
    set_property(TARGET ${test} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
  endforeach()
endfunction()

# tornel_test(NAME name LABELS label... SOURCES file... LIBS target... [FIXTURES fixture...] [GUI])
# One GoogleTest executable; every test case becomes its own CTest test so that ctest runs them in
# parallel. GUI tests run on the offscreen platform. FIXTURES names CTest fixtures the tests need,
# e.g. "fbserver" (the loopback Firebird server of tests/support).
function(tornel_test)
  cmake_parse_arguments(T "GUI" "NAME" "LABELS;SOURCES;LIBS;FIXTURES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(TORNEL_SANITIZE)
    target_link_options(${T_NAME} PRIVATE -fno-lto)  # the programs' links check the ODR
  endif()
  set(env "TORNEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "TORNEL_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests flattens list values of PROPERTIES (several labels or environment entries
  # would turn into stray properties), so set those from a script that runs after discovery.
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  set(extra "")
  if(T_FIXTURES)
    set(extra " FIXTURES_REQUIRED \"${T_FIXTURES}\"")
  endif()
  file(WRITE ${properties_file}
    "if(DEFINED ${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\" ENVIRONMENT \"${env}\"${extra})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()
