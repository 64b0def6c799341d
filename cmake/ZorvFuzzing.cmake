# Fuzz drivers.
#
# zorv_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>]
#                 [SEEDS <files or dirs...>] [REGRESSIONS <dir>] [SECONDS <n>] [RUNS <n>] [MAX_LEN <bytes>])
#
# A driver defines libFuzzer's entry
#     extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
# and may define LLVMFuzzerInitialize. It must return normally for every
# input: an abort, a hang, a leak or a sanitizer report is a finding.
#
# In every tree the driver is also linked with a replay main as
# <name>_replay, and the test <name>_regressions feeds it every file of
# REGRESSIONS (committed findings, one file each), so the normal and the
# sanitizer trees replay them.
#
# In a tree configured with -DZORV_FUZZ=ON (clang, with
# ZORV_SANITIZE=address,undefined) the driver is built with libFuzzer as
# <name>, the target zorv_fuzzers builds them all, and each is listed in
# <build>/fuzzers.txt, one line of tab-separated fields:
#     name  binary  seconds  runs  max_len  regressions  seeds (;-separated)
# `tools/zorv.sh test` runs every listed fuzzer for its SECONDS (default 30)
# or its RUNS inputs (default: no bound), whichever ends first,
# starting from the files of SEEDS (directories are searched recursively;
# files larger than MAX_LEN are left out) and REGRESSIONS, and copies each finding
# into REGRESSIONS before it fails.

set(ZORV_FUZZERS_LIST "${CMAKE_BINARY_DIR}/fuzzers.txt")
file(WRITE "${ZORV_FUZZERS_LIST}" "")
if(ZORV_FUZZ AND NOT TARGET zorv_fuzzers)
  add_custom_target(zorv_fuzzers)
endif()

function(zorv_add_fuzzer name)
  cmake_parse_arguments(ARG "" "REGRESSIONS;SECONDS;RUNS;MAX_LEN" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 30)
  endif()
  if(NOT ARG_RUNS)
    set(ARG_RUNS -1)
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 65536)
  endif()

  add_executable(${name}_replay ${ARG_SOURCES} "${CMAKE_SOURCE_DIR}/cmake/ZorvFuzzReplayMain.cpp")
  target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
  if(ARG_REGRESSIONS)
    add_test(NAME ${name}_regressions COMMAND ${name}_replay "${ARG_REGRESSIONS}")
    set_tests_properties(${name}_regressions PROPERTIES LABELS "unit_fuzz" TIMEOUT 600)
  endif()

  if(ZORV_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(zorv_fuzzers ${name})
    string(REPLACE ";" "\\;" seeds "${ARG_SEEDS}")
    file(APPEND "${ZORV_FUZZERS_LIST}"
      "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}\t${ARG_SECONDS}\t${ARG_RUNS}\t${ARG_MAX_LEN}\t${ARG_REGRESSIONS}\t${ARG_SEEDS}\n")
  endif()
endfunction()
