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
  find_package(X11 REQUIRED)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets OpenGL Test)
endif()

# Debian's NIfTI library (libnifti2-dev): the reader and writer of NIfTI-1
# and -2, gzip-compressed through its znzlib.
find_package(ZLIB REQUIRED)
find_path(ZORV_NIFTI_INCLUDE_DIR nifti2_io.h PATH_SUFFIXES nifti REQUIRED)
find_library(ZORV_NIFTI2_LIBRARY nifti2 REQUIRED)
find_library(ZORV_ZNZ_LIBRARY znz REQUIRED)
set(ZORV_NIFTI_LIBRARIES ${ZORV_NIFTI2_LIBRARY} ${ZORV_ZNZ_LIBRARY} m)
