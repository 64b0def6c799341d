# Every dependency is a Debian 12 package; tools/packages-*.txt lists them.
find_package(Threads REQUIRED)
find_package(GDCM REQUIRED)

find_path(CIMG_INCLUDE_DIR CImg.h REQUIRED)
add_library(zorv_cimg INTERFACE)
target_include_directories(zorv_cimg SYSTEM INTERFACE ${CIMG_INCLUDE_DIR})
target_link_libraries(zorv_cimg INTERFACE Threads::Threads)

if(ZORV_WITH_GUI)
  set(OpenGL_GL_PREFERENCE GLVND)
  find_package(OpenGL REQUIRED)
  find_package(GLEW REQUIRED)
  # The X libraries the viewer and the screen tests call, as FindX11 names
  # them; FindX11 itself would compile and link six test programs at every
  # fresh configure for a list of libraries no target here links.
  foreach(x11 X11 Xext Xi Xtst xcb)
    find_library(ZORV_${x11}_LIBRARY ${x11} REQUIRED)
    add_library(X11::${x11} UNKNOWN IMPORTED)
    set_target_properties(X11::${x11} PROPERTIES IMPORTED_LOCATION ${ZORV_${x11}_LIBRARY})
  endforeach()
  foreach(header X11/Xlib.h X11/extensions/XTest.h xcb/xcb.h)
    string(MAKE_C_IDENTIFIER ${header} name)
    find_path(ZORV_${name}_DIR ${header} REQUIRED)
  endforeach()
  set_target_properties(X11::X11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZORV_X11_Xlib_h_DIR})
  set_target_properties(X11::Xtst PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZORV_X11_extensions_XTest_h_DIR}
    INTERFACE_LINK_LIBRARIES "X11::Xi;X11::Xext;X11::X11")
  set_target_properties(X11::xcb PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZORV_xcb_xcb_h_DIR})
  find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets OpenGL Test)
endif()

# Debian's NIfTI library (libnifti2-dev): the reader and writer of NIfTI-1
# and -2, gzip-compressed through its znzlib.
find_package(ZLIB REQUIRED)
find_path(ZORV_NIFTI_INCLUDE_DIR nifti2_io.h PATH_SUFFIXES nifti REQUIRED)
find_library(ZORV_NIFTI2_LIBRARY nifti2 REQUIRED)
find_library(ZORV_ZNZ_LIBRARY znz REQUIRED)
set(ZORV_NIFTI_LIBRARIES ${ZORV_NIFTI2_LIBRARY} ${ZORV_ZNZ_LIBRARY} m)
