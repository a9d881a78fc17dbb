# JUCE modules compiled once into static libraries shared by every target.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
if(HALX_SANITIZER_OPTIMISE_LESS)
  set_property(TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS "")
endif()

# One set for the plug-in, its GUI tests, the test host and the updater:
# GUI, OpenGL, audio processors (with the VST3 SDK headers) and devices.
add_library(halx_juce_gui STATIC)
target_link_libraries(halx_juce_gui
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_opengl
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_audio_devices
    juce::juce_audio_processors
    juce::juce_audio_utils
  PUBLIC
    juce::juce_recommended_config_flags)
target_compile_definitions(halx_juce_gui
  PUBLIC
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_USE_FLAC=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_USE_OGGVORBIS=1
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STANDALONE_APPLICATION=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  INTERFACE
    $<TARGET_PROPERTY:halx_juce_gui,COMPILE_DEFINITIONS>)
target_include_directories(halx_juce_gui
  INTERFACE $<TARGET_PROPERTY:halx_juce_gui,INCLUDE_DIRECTORIES>)
pkg_check_modules(HALX_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.0)
# FLAC and Ogg Vorbis come from Debian's libraries (its JUCE carries no codec sources).
pkg_check_modules(HALX_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
# Debian's JUCE uses the system image and compression libraries.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(halx_juce_gui PUBLIC PkgConfig::HALX_GTK PkgConfig::HALX_CODECS PNG::PNG JPEG::JPEG ZLIB::ZLIB
  ${CMAKE_DL_LIBS} Threads::Threads)
set_target_properties(halx_juce_gui PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The JUCE headers (and Boost.Signals2, which the GUI library's components carry) are most of the
# compile time of every file that includes them: they are precompiled once per tree and reused by
# every target that links the GUI library (halx_juce_precompiled_headers at the end of the top
# CMakeLists). A reused header must be built with the same code-generation flags as its users,
# so executables compile position-independent code as libraries do (-fPIC links into a PIE).
# The compiler cache hashes the precompiled header into each user's key; ccache needs the
# "pch_defines,time_macros" sloppiness for that (set by the top CMakeLists' launcher).
option(HALX_JUCE_PCH "Precompile the JUCE headers for the targets that use them" ON)
if(HALX_JUCE_PCH)
  set(CMAKE_CXX_COMPILE_OPTIONS_PIE "${CMAKE_CXX_COMPILE_OPTIONS_PIC}")
  file(WRITE "${CMAKE_BINARY_DIR}/halx_juce_pch.cpp" "// The precompiled JUCE header's own target.\n")
  add_library(halx_juce_pch OBJECT "${CMAKE_BINARY_DIR}/halx_juce_pch.cpp")
  target_link_libraries(halx_juce_pch PRIVATE halx_juce_gui)
  target_precompile_headers(halx_juce_pch PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:<juce_gui_extra/juce_gui_extra.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<juce_opengl/juce_opengl.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<juce_audio_utils/juce_audio_utils.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<boost/signals2.hpp$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<boost/any.hpp$<ANGLE-R>>")
endif()

# Every target of <dir> and its subfolders, into <out>.
function(halx_targets_below out dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    halx_targets_below(sub "${subdir}")
    list(APPEND targets ${sub})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether <target> links halx_juce_gui, directly or through the libraries it links.
function(halx_links_juce out target)
  set(${out} FALSE PARENT_SCOPE)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET "${current}")
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL "halx_juce_gui")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:x> and plain names; other generator expressions name no target of ours.
      string(REGEX REPLACE "^\\$<LINK_ONLY:([^>]+)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<" AND TARGET "${link}")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
endfunction()

function(halx_juce_precompiled_headers)
  if(NOT TARGET halx_juce_pch)
    return()
  endif()
  halx_targets_below(targets "${PROJECT_SOURCE_DIR}")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target STREQUAL "halx_juce_pch" OR target STREQUAL "halx_juce_gui"
        OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(no_pch ${target} DISABLE_PRECOMPILE_HEADERS)
    if(no_pch)
      continue()
    endif()
    halx_links_juce(uses_juce ${target})
    if(uses_juce)
      target_precompile_headers(${target} REUSE_FROM halx_juce_pch)
    endif()
  endforeach()
endfunction()
