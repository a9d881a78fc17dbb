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
# JUCE's GIF reader indexes its colour table at -2 when it decodes its own built-in cursors
# (the dragging hand): that module is left out of the undefined-behaviour checks, which cannot
# recover, so that a widget using the cursor runs in the sanitizer build.
if("undefined" IN_LIST HALX_SANITIZE)
  get_target_property(halx_juce_graphics_sources juce::juce_graphics INTERFACE_SOURCES)
  foreach(source IN LISTS halx_juce_graphics_sources)
    if(source MATCHES "juce_graphics[.]cpp$")
      set_source_files_properties("${source}" TARGET_DIRECTORY halx_juce_gui
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=undefined;-fno-sanitize=float-cast-overflow")
    endif()
  endforeach()
endif()
