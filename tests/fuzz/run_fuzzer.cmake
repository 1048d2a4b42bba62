# Runs the fuzzer for a bounded time on a fresh copy of the seed corpus, so
# that what a run adds never lands in the source tree.
#   cmake -DFUZZER=... -DSEEDS=... -DDICT=... -DWORK=... -DSECONDS=... -P run_fuzzer.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(GLOB seeds "${SEEDS}/*")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")

execute_process(
    COMMAND "${FUZZER}" "${WORK}/corpus"
        -max_total_time=${SECONDS} -max_len=4096 -rss_limit_mb=2048 -detect_leaks=1
        -dict=${DICT} -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
    RESULT_VARIABLE status)

# Keep a crash input for the report; otherwise leave nothing behind.
file(GLOB found "${WORK}/artifacts/*")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "fuzzer exited with ${status}; inputs kept in ${WORK}/artifacts: ${found}")
endif()
file(REMOVE_RECURSE "${WORK}")
