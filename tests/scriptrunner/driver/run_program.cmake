# Runs PROGRAM with the ;-list ARGS and checks its exit code (EXPECT_RC) and that its standard
# output matches every regular expression in the ;-list EXPECT. The program's settings live in the
# folder of the ctest run, apart from those of another run.
if(DEFINED ENV{TORNEL_TEST_RUN_DIR})
  set(ENV{XDG_CONFIG_HOME} "$ENV{TORNEL_TEST_RUN_DIR}/qvsscript-config")
endif()
# SCRIPT_COPY: the last argument is a script that runs on a copy in the run's folder, its database
# path (SCRIPT_DATABASE) moved there too, so that two runs never create one file.
if(DEFINED SCRIPT_COPY)
  list(POP_BACK ARGS script)
  get_filename_component(script_name "${script}" NAME)
  set(copy_dir "$ENV{TORNEL_TEST_RUN_DIR}/${SCRIPT_COPY}")
  file(MAKE_DIRECTORY "${copy_dir}")
  file(READ "${script}" text)
  get_filename_component(database_name "${SCRIPT_DATABASE}" NAME)
  string(REPLACE "${SCRIPT_DATABASE}" "${copy_dir}/${database_name}" text "${text}")
  file(WRITE "${copy_dir}/${script_name}" "${text}")
  list(APPEND ARGS "${copy_dir}/${script_name}")
endif()
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL EXPECT_RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}\n${out}${err}")
endif()
foreach(pattern IN LISTS EXPECT)
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "output does not match '${pattern}':\n${out}")
  endif()
endforeach()
