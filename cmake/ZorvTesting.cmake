include(GoogleTest)
find_package(GTest REQUIRED)

# The flags every test source is compiled with. An optimised tree compiles
# its test sources at -O1: they check what the libraries, optimised as the
# tree's build type says, compute, and their assertions and fixtures take
# longer to compile at -O2 for nothing a test measures.
function(_zorv_test_compile_flags target)
  target_compile_options(${target} PRIVATE -g1 $<$<OR:$<CONFIG:RelWithDebInfo>,$<CONFIG:Release>>:-O1>)
  # A test that cannot run beside the address or the thread sanitizer (an
  # address-space limit, timing) looks for this; gcc and clang name the
  # sanitizers to the code in ways of their own.
  if(ZORV_SANITIZE MATCHES "address|thread")
    target_compile_definitions(${target} PRIVATE ZORV_UNDER_A_SANITIZER)
  endif()
  target_compile_definitions(${target} PRIVATE
    ZORV_TESTDATA_DIR="${ZORV_TESTDATA_DIR}"
    ZORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# Whether the sources of <target> compile with the usage requirements of a
# target named as <pattern> matches: one it links, or one those pass on
# through their public links.
function(_zorv_compiles_with target pattern result)
  set(answer FALSE)
  get_target_property(links ${target} LINK_LIBRARIES)
  set(seen)
  while(links)
    list(POP_FRONT links link)
    if(NOT TARGET ${link} OR link IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${link})
    if(link MATCHES "${pattern}")
      set(answer TRUE)
      break()
    endif()
    get_target_property(imported ${link} IMPORTED)
    if(NOT imported)
      get_target_property(public ${link} INTERFACE_LINK_LIBRARIES)
      if(public)
        list(FILTER public EXCLUDE REGEX "^\\$<LINK_ONLY:")
        list(APPEND links ${public})
      endif()
    endif()
  endwhile()
  set(${result} ${answer} PARENT_SCOPE)
endfunction()

# The precompiled headers of the test sources, one set of each kind, compiled
# once in a target of its own with the test sources' flags and reused by
# every test program of that kind: a precompiled header serves only sources
# compiled with the flags and definitions it was made with, or more
# definitions than those (so a position-independent Qt program can use no
# header made for the others). Every test source starts from the headers of
# its kind, whether it includes them or not.
set(_zorv_test_headers <gtest/gtest.h> <algorithm> <array> <cmath> <cstdint> <cstring> <fstream> <functional>
  <memory> <sstream> <string> <vector>)
# <kind> is gtest (the tests without Qt) or qt (the GL tests: Qt's widgets
# too, but no GL header, which must follow GLEW's). CImg is in neither: the
# registration engine's tests that include it gain less than loading it
# costs those that do not, and it stays out of Qt sources.
function(_zorv_test_header_host kind)
  set(host zorv_${kind}_test_headers)
  if(TARGET ${host})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/${host}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled headers the test programs share.\n")
  add_library(${host} OBJECT ${source})
  _zorv_test_compile_flags(${host})
  set(headers ${_zorv_test_headers})
  if(kind STREQUAL "qt")
    target_link_libraries(${host} PRIVATE zorv_tests_support_gl)
    list(APPEND headers <QApplication> <QCheckBox> <QImage> <QMouseEvent> <QPushButton> <QSlider> <QSpinBox>
      <QString> <QTest> <QTimer> <QWidget>)
  else()
    target_link_libraries(${host} PRIVATE GTest::gtest)
  endif()
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# Gives test program <target> the precompiled headers of its kind; a test
# with Qt but no GL harness (its flags and definitions are those of no kind)
# has none.
function(_zorv_test_precompiled_headers target gl)
  set(kind qt)
  if(NOT gl)
    _zorv_compiles_with(${target} "^Qt5::" qt)
    if(qt)
      return()
    endif()
    set(kind gtest)
  endif()
  _zorv_test_header_host(${kind})
  target_precompile_headers(${target} REUSE_FROM zorv_${kind}_test_headers)
endfunction()

# zorv_add_test(<name> SOURCES <files...> [LIBS <targets...>] [GL] [LABELS <labels...>])
#
# GL tests get the harness main (a QApplication with a 3.3 core-profile GL
# context under Qt's xcb platform) and the label "gl"; the others use
# gtest's main, get the labels "unit" and "whole" and are listed, one
# program a line, in <build>/gtest-programs.txt (zorv_write_test_programs),
# which the stage of `tools/zorv.sh test` that runs each program whole
# reads (in the ASan tree, ctest runs only the tests not labelled
# "whole"). The programs labelled "threads" are built by the target
# zorv_threads_tests, all the thread-sanitizer tree needs. Test data is reached through
# ZORV_TESTDATA_DIR.
#
# A test program carries line tables only (-g1): enough for a backtrace,
# and its largest sources compile faster than with the full debug
# information. Its sources start from precompiled headers (gtest and
# the standard library, and Qt's widgets for the GL tests), shared by every
# test program of its kind.
function(zorv_add_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _zorv_test_compile_flags(${name})
  if(threads IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY ZORV_THREADS_PROGRAMS ${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(labels ${ARG_LABELS})
  if(ARG_GL)
    target_link_libraries(${name} PRIVATE zorv_tests_support_gl)
    list(APPEND labels gl)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    list(APPEND labels unit whole)
    set_property(GLOBAL APPEND PROPERTY ZORV_GTEST_PROGRAMS "$<TARGET_FILE:${name}>")
  endif()
  _zorv_test_precompiled_headers(${name} ${ARG_GL})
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
