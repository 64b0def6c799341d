# The DICOM helper program (acquisition/dicom_helper/) and the programs that load.
#
# A program looks for its helper in its own folder only, so that a program
# copied away from its build finds none (and says so) rather than a build
# tree's. zorv_place_dicom_helpers(), called once every target is defined,
# copies the helper into the folder of every program that links
# zorv_acquisition_helper_client (the viewer, the bench programs, the
# tests, the fuzz drivers and their replays), kept up to date as the helper
# is rebuilt.

set(ZORV_DICOM_HELPER_NAME zorv-dicom-helper)

# The helper runs under an address-space limit, which the sanitizers'
# reserved shadow memory cannot live with; it holds GDCM, not the code the
# sanitizer trees test, and the fuzz drivers' coverage is their own.
function(zorv_without_sanitizers target)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-fsanitize")
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()

# Every target defined in dir and below it.
function(_zorv_targets_below dir result)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    _zorv_targets_below("${subdirectory}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Whether target links zorv_acquisition_helper_client, directly or through
# the libraries it links; the answers are kept as global properties.
function(_zorv_links_helper_client target result)
  get_property(known GLOBAL PROPERTY _zorv_reaches_helper_${target} SET)
  if(known)
    get_property(answer GLOBAL PROPERTY _zorv_reaches_helper_${target})
    set(${result} ${answer} PARENT_SCOPE)
    return()
  endif()
  set(answer FALSE)
  get_target_property(imported ${target} IMPORTED)
  if(target STREQUAL "zorv_acquisition_helper_client")
    set(answer TRUE)
  elseif(NOT imported)
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        _zorv_links_helper_client(${link} linked)
        if(linked)
          set(answer TRUE)
          break()
        endif()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY _zorv_reaches_helper_${target} ${answer})
  set(${result} ${answer} PARENT_SCOPE)
endfunction()

function(zorv_place_dicom_helpers)
  _zorv_targets_below("${CMAKE_SOURCE_DIR}" targets)
  set(placed)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    _zorv_links_helper_client(${target} loads)
    if(NOT loads)
      continue()
    endif()
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT folder)
      get_target_property(folder ${target} BINARY_DIR)
    endif()
    string(MD5 key "${folder}")
    set(copy "${folder}/${ZORV_DICOM_HELPER_NAME}")
    if(NOT key IN_LIST placed)
      list(APPEND placed ${key})
      add_custom_command(OUTPUT "${copy}"
        COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${ZORV_DICOM_HELPER_NAME}>" "${copy}"
        DEPENDS ${ZORV_DICOM_HELPER_NAME}
        COMMENT "The DICOM helper beside the programs of ${folder}")
      add_custom_target(zorv_dicom_helper_${key} DEPENDS "${copy}")
    endif()
    add_dependencies(${target} zorv_dicom_helper_${key})
  endforeach()
endfunction()
