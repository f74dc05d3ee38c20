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

# tornel_plain_link(program...): in the sanitize build these Qt programs link without the
# whole-program check, which costs minutes of CI time for each; the libraries they share with
# qvsscript and the other programs are checked in those links.
function(tornel_plain_link)
  if(TORNEL_SANITIZE)
    foreach(program IN LISTS ARGN)
      target_link_options(${program} PRIVATE -fno-lto)
    endforeach()
  endif()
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
  # Blocks run by the tests check each result of the machine's fast roads against its general road.
  set(env "TORNEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "TORNEL_BINARY_DIR=${CMAKE_BINARY_DIR}" "QVS_VERIFY_FAST_ROADS=1")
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

# tornel_block_module(NAME SOURCE file CODE archive... LIBS library...)
# A module of block built-in functions that qvsscript loads on a family's first call. It carries
# only its own code (the CODE archives, linked without the project's libraries they build on) and
# the outside libraries it needs (LIBS); what it calls of the project it binds to in the program,
# which holds and exports it (tornel_block_module_host). The file goes beside the programs.
function(tornel_block_module name)
  cmake_parse_arguments(M "" "SOURCE" "CODE;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCE})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  foreach(code IN LISTS M_CODE)
    target_link_libraries(${name} PRIVATE $<TARGET_FILE:${code}>)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${code},INTERFACE_INCLUDE_DIRECTORIES>)
    add_dependencies(${name} ${code})
  endforeach()
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY TORNEL_BLOCK_MODULES ${name})
endfunction()

# tornel_block_module_host(PROGRAM): the program holds every function of the project that its
# modules call and exports those, together with its copies of the inline objects a module shares
# with it, so that both use one of each (block_module_symbols.cmake reads them off the modules).
function(tornel_block_module_host program)
  get_property(modules GLOBAL PROPERTY TORNEL_BLOCK_MODULES)
  set(files)
  foreach(module IN LISTS modules)
    list(APPEND files $<TARGET_FILE:${module}>)
  endforeach()
  set(options ${CMAKE_CURRENT_BINARY_DIR}/${program}_modules.rsp)
  set(exports ${CMAKE_CURRENT_BINARY_DIR}/${program}_modules.dynamic)
  add_custom_command(OUTPUT ${options} ${exports}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DMODULES=${files}" -DOPTIONS=${options} -DEXPORTS=${exports}
      -P ${CMAKE_SOURCE_DIR}/cmake/block_module_symbols.cmake
    DEPENDS ${modules} ${CMAKE_SOURCE_DIR}/cmake/block_module_symbols.cmake
    COMMENT "Symbols ${program} holds for its modules"
    VERBATIM)
  add_custom_target(${program}_module_symbols DEPENDS ${options} ${exports})
  add_dependencies(${program} ${program}_module_symbols)
  target_link_options(${program} PRIVATE "LINKER:@${options}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${options} ${exports})
endfunction()

# tornel_block_families(TARGET): TARGET defines qvs::RegisterModuleFamilies, which the function
# registry of tornel_qvs_block_core calls. The linker meets TARGET's archive before the registry's,
# so a program that links TARGET asks for the function from the start.
function(tornel_block_families target)
  target_link_options(${target} INTERFACE
    "LINKER:--undefined=_ZN3qvs22RegisterModuleFamiliesERNS_18TQVSBlockFunctionsE")
endfunction()
