# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra)
# The trees tools/zorv.sh builds, but for the one of `run`, make every
# warning an error, so that none goes unseen in a build log; the outside
# headers are system headers (imported targets, SYSTEM include
# directories, /usr/include), whose warnings the compiler keeps to
# itself. Off by default: another compiler warns of other things.
option(ZORV_WARNINGS_AS_ERRORS "Make the compiler's warnings errors" OFF)
if(ZORV_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

if(ZORV_SANITIZE)
  string(REPLACE ";" "," _zorv_sanitizers "${ZORV_SANITIZE}")
  # A sanitizer's report names files and lines, which line tables alone
  # give; the full debug information would double the compile time.
  add_compile_options(-fsanitize=${_zorv_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all -g1)
  add_link_options(-fsanitize=${_zorv_sanitizers})
endif()

# A fuzzing tree (clang only) instruments every target for libFuzzer's
# coverage; the fuzz drivers themselves link libFuzzer (ZorvFuzzing.cmake).
option(ZORV_FUZZ "Build the fuzz drivers with libFuzzer (needs clang)" OFF)
if(ZORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZORV_FUZZ needs clang (CXX=clang++-14)")
  endif()
  # Without the deepest stack an input reached as a feature of its own: that
  # depth moves with where the stack starts (the size of the environment),
  # so the fuzz gate would try other inputs in another shell. The compiler
  # does not list the ignore list among an object's inputs: the build reads
  # a copy named by its digest, so that an edit of it rebuilds what it
  # instruments.
  set(_zorv_ignore ${CMAKE_SOURCE_DIR}/cmake/ZorvFuzzCoverageIgnore.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zorv_ignore})
  file(MD5 ${_zorv_ignore} _zorv_ignore_digest)
  set(_zorv_ignore_copy ${CMAKE_BINARY_DIR}/fuzz-coverage-ignore-${_zorv_ignore_digest}.txt)
  configure_file(${_zorv_ignore} ${_zorv_ignore_copy} COPYONLY)
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize-coverage=stack-depth
    -fsanitize-coverage-ignorelist=${_zorv_ignore_copy})
  # The ignore list names the sources it leaves out, and a unity build would
  # compile them inside generated sources of other names: this tree is
  # built source by source. Keeping only those sources out of the unity
  # sources is not enough: the link then takes the inline functions they
  # share with the rest of their library from a unity source's instrumented
  # copy, and the transfer-function driver's gate printed other lines from
  # one run to the next.
  set(CMAKE_UNITY_BUILD OFF)
endif()
