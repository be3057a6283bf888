# cmake -DFUZZER=... -DCORPUS=... -DWORK=... -DARGS="..." -P run_fuzzer.cmake
# Runs a fuzz target for a bounded time on a copy of its seed corpus, so that the committed
# corpus is never written to. An input that fails is kept in WORK.
file(REMOVE_RECURSE "${WORK}/corpus")
file(MAKE_DIRECTORY "${WORK}/corpus")
file(COPY "${CORPUS}/" DESTINATION "${WORK}/corpus")
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${FUZZER}" ${args} "-artifact_prefix=${WORK}/" "${WORK}/corpus"
                RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${WORK}/corpus")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the failing input is in ${WORK}")
endif()
