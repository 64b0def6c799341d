include(GoogleTest)
find_package(GTest REQUIRED)

# zorv_add_test(<name> SOURCES <files...> [LIBS <targets...>] [GL] [LABELS <labels...>])
#
# GL tests get the harness main (a QApplication with a 3.3 core-profile GL
# context under Qt's xcb platform) and the label "gl"; the others use
# gtest's main and are listed, one program a line, in
# <build>/gtest-programs.txt (zorv_write_test_programs), which the stage of
# `tools/zorv.sh test` that runs each program whole reads. The programs
# labelled "threads" are built by the target zorv_threads_tests, all the
# thread-sanitizer tree needs. Test data is reached through
# ZORV_TESTDATA_DIR.
#
# A test program carries line tables only (-g1): enough for a backtrace,
# and its largest sources compile a quarter faster than with the full
# debug information.
function(zorv_add_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -g1)
  # A test that cannot run beside the address or the thread sanitizer (an
  # address-space limit, timing) looks for this; gcc and clang name the
  # sanitizers to the code in ways of their own.
  if(ZORV_SANITIZE MATCHES "address|thread")
    target_compile_definitions(${name} PRIVATE ZORV_UNDER_A_SANITIZER)
  endif()
  if(threads IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY ZORV_THREADS_PROGRAMS ${name})
  endif()
  target_compile_definitions(${name} PRIVATE
    ZORV_TESTDATA_DIR="${ZORV_TESTDATA_DIR}"
    ZORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(labels ${ARG_LABELS})
  if(ARG_GL)
    target_link_libraries(${name} PRIVATE zorv_gltest)
    list(APPEND labels gl)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    list(APPEND labels unit)
    set_property(GLOBAL APPEND PROPERTY ZORV_GTEST_PROGRAMS "$<TARGET_FILE:${name}>")
  endif()
  # The labels travel as one token: gtest_discover_tests' generated script
  # splits list values. ctest -L matches labels as regular expressions, so
  # "widgets_gl" is found by -L gl and by -L widgets alike. The harness main
  # sets the GL integration itself, and the test data path is compiled in.
  string(REPLACE ";" "_" label "${labels}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}" TIMEOUT 600)
endfunction()

# Writes the list of the GL-free test programs and adds the target of the
# threaded ones, once every test is added.
function(zorv_write_test_programs)
  get_property(programs GLOBAL PROPERTY ZORV_GTEST_PROGRAMS)
  list(JOIN programs "\n" lines)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/gtest-programs.txt" CONTENT "${lines}\n")
  get_property(threaded GLOBAL PROPERTY ZORV_THREADS_PROGRAMS)
  add_custom_target(zorv_threads_tests)
  if(threaded)
    add_dependencies(zorv_threads_tests ${threaded})
  endif()
endfunction()
include(ZorvFuzzing)
