# Fuzz drivers.
#
# zorv_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>]
#                 [SEEDS <files or dirs...>] [REGRESSIONS <dir>] [RUNS <n>] [SECONDS <n>]
#                 [MAX_LEN <bytes>] [DISPLAY] [LEAKS_AT_EXIT])
#
# A driver defines libFuzzer's entry
#     extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
# and may define LLVMFuzzerInitialize. It must return normally for every
# input: an abort, a hang, a leak or a sanitizer report is a finding. What an
# input covers must depend on its bytes alone, so a driver runs the code it
# fuzzes in one thread (zorvWorkerPool::limitThreads(1)).
#
# In every tree the driver is also linked with a replay main as
# <name>_replay, and the test <name>_regressions feeds it every file of
# REGRESSIONS (committed findings, one file each), so the normal and the
# sanitizer trees replay them. DISPLAY marks a driver that opens widgets: it
# and its replay test need an X display. LEAKS_AT_EXIT marks a driver whose
# inputs may end with more blocks allocated than freed whatever they hold
# (a library's cache growing or dropping entries at random, what a helper
# process's object keeps from one input for the next): libFuzzer would
# run such an input again to look for a leak, which shifts the gate's count
# of runs, so the gate looks for leaks once, when the run ends.
#
# In a tree configured with -DZORV_FUZZ=ON (clang, with
# ZORV_SANITIZE=address,undefined) the driver is built with libFuzzer as
# <name>, the target zorv_fuzzers builds them all, and each is listed in
# <build>/fuzzers.txt, one line of tab-separated fields:
#     name  binary  runs  seconds  max_len  display  leaks_at_exit  regressions  seeds (;-separated)
# The fuzz stage of `tools/zorv.sh test` replays every file of SEEDS
# (directories are searched recursively) and REGRESSIONS, then fuzzes from
# them, from a fixed seed, for RUNS inputs in all (default 10000; the replayed
# files count, and files larger than MAX_LEN are cut there): one sequence of
# inputs on every machine. `tools/zorv.sh fuzz` searches further, for SECONDS
# (default 300) unless given a budget. Both copy each finding into
# REGRESSIONS and fail.

set(ZORV_FUZZERS_LIST "${CMAKE_BINARY_DIR}/fuzzers.txt")
file(WRITE "${ZORV_FUZZERS_LIST}" "")
if(ZORV_FUZZ AND NOT TARGET zorv_fuzzers)
  add_custom_target(zorv_fuzzers)
endif()

function(zorv_add_fuzzer name)
  cmake_parse_arguments(ARG "DISPLAY;LEAKS_AT_EXIT" "REGRESSIONS;SECONDS;RUNS;MAX_LEN" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zorv_add_fuzzer(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 300)
  endif()
  if(NOT ARG_RUNS)
    set(ARG_RUNS 10000)
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 65536)
  endif()
  set(display 0)
  if(ARG_DISPLAY)
    set(display 1)
  endif()
  set(leaks_at_exit 0)
  if(ARG_LEAKS_AT_EXIT)
    set(leaks_at_exit 1)
  endif()

  # The replay main declares the driver's LLVMFuzzerInitialize weak, which
  # only the link resolves: in one unity source after the driver's
  # definition the declaration would not be weak, and the main's test
  # whether the driver defines it would always hold.
  set(replay_main "${CMAKE_SOURCE_DIR}/cmake/ZorvFuzzReplayMain.cpp")
  set_source_files_properties(${replay_main} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_executable(${name}_replay ${ARG_SOURCES} ${replay_main})
  target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
  if(ARG_REGRESSIONS)
    add_test(NAME ${name}_regressions COMMAND ${name}_replay "${ARG_REGRESSIONS}")
    set(labels unit_fuzz)
    if(ARG_DISPLAY)
      set(labels widgets_fuzz)
    endif()
    set_tests_properties(${name}_regressions PROPERTIES LABELS "${labels}" TIMEOUT 600)
  endif()

  if(ZORV_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(zorv_fuzzers ${name})
    list(JOIN ARG_SEEDS ";" seeds)
    file(APPEND "${ZORV_FUZZERS_LIST}"
      "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}\t${ARG_RUNS}\t${ARG_SECONDS}\t${ARG_MAX_LEN}\t${display}\t${leaks_at_exit}\t${ARG_REGRESSIONS}\t${seeds}\n")
  endif()
endfunction()
