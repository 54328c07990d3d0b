# Writes the CTest lines of one Qt Test program: one test per test function,
# each run through the isolate wrapper on the offscreen platform.
# Called after the build with EXE, NAME, WRAPPER, RUN_DIR and OUT.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${WRAPPER} ${EXE} -functions
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err
                WORKING_DIRECTORY ${RUN_DIR} TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} -functions failed (${rc}): ${err}")
endif()
string(REGEX MATCHALL "[A-Za-z0-9_]+\\(\\)" fns "${out}")
set(lines "")
foreach(f ${fns})
  string(REPLACE "()" "" fn "${f}")
  string(APPEND lines "add_test(${NAME}.${fn} ${WRAPPER} ${EXE} ${fn})\n")
  string(APPEND lines "set_tests_properties(${NAME}.${fn} PROPERTIES TIMEOUT 120 WORKING_DIRECTORY ${RUN_DIR} ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;NICPROBE_MACHINE=${RUN_DIR}/machine.json\")\n")
endforeach()
file(WRITE ${OUT} "${lines}")
