# Warnings for our own targets: halx_warnings(<target>)
function(halx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Registers a GoogleTest executable with CTest.
#   halx_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...] [GUI] [OWN_DISPLAY <regex>]
#                 [SERIAL <regex>] [PROCESSORS <n>])
# GUI tests get the label "gui"; the test command runs them under xvfb-run.
function(halx_add_test name)
  cmake_parse_arguments(T "GUI" "OWN_DISPLAY;SERIAL;PROCESSORS" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  halx_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  set(labels ${T_LABELS})
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  # OWN_DISPLAY: a regular expression of the tests that run on an X server of their own, started
  # for each by cmake/halx_own_display.sh when a display is named: the tests that use the
  # keyboard focus, the pointer or the stacking of windows, which the other tests' windows on a
  # shared display take or move. (The script runs every test of the program, and the discovery;
  # it starts a server only for the tests marked.)
  if(T_OWN_DISPLAY)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/halx_own_display.sh")
  endif()
  # gtest_discover_tests splits list-valued properties, so the labels are set by a script of
  # our own that CTest includes after the discovered tests.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # SERIAL: a regular expression of the tests that must run alone (RUN_SERIAL: nothing else runs
  # beside them; a test that only needs a display to itself takes OWN_DISPLAY).
  # PROCESSORS: how many of CTest's parallel slots each test takes (a test with a process tree of
  # its own, such as an X server and a plug-in's threads).
  if(labels OR T_ENVIRONMENT OR T_SERIAL OR T_PROCESSORS OR T_OWN_DISPLAY)
    set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    set(properties "")
    if(labels)
      string(APPEND properties " LABELS \"${labels}\"")
    endif()
    if(T_ENVIRONMENT)
      string(APPEND properties " ENVIRONMENT \"${T_ENVIRONMENT}\"")
    endif()
    if(T_PROCESSORS)
      string(APPEND properties " PROCESSORS ${T_PROCESSORS}")
    endif()
    set(serial_part "")
    if(T_SERIAL)
      set(serial_part
        "  foreach(test_name IN LISTS ${name}_TESTS)\n"
        "    if(test_name MATCHES \"${T_SERIAL}\")\n"
        "      set_tests_properties(\${test_name} PROPERTIES RUN_SERIAL TRUE)\n"
        "    endif()\n"
        "  endforeach()\n")
      string(JOIN "" serial_part ${serial_part})
    endif()
    set(own_display_part "")
    if(T_OWN_DISPLAY)
      # (appended as a string: the environment's list separators stay in it)
      set(own_display_environment "HALX_OWN_DISPLAY=1")
      if(T_ENVIRONMENT)
        string(PREPEND own_display_environment "${T_ENVIRONMENT};")
      endif()
      string(APPEND own_display_part
        "  foreach(test_name IN LISTS ${name}_TESTS)\n"
        "    if(test_name MATCHES \"${T_OWN_DISPLAY}\")\n"
        "      set_tests_properties(\${test_name} PROPERTIES ENVIRONMENT \"${own_display_environment}\")\n"
        "    endif()\n"
        "  endforeach()\n")
    endif()
    set(properties_part "")
    if(properties)
      set(properties_part "  set_tests_properties(\${${name}_TESTS} PROPERTIES${properties})\n")
    endif()
    file(WRITE "${label_script}"
      "if(${name}_TESTS)\n"
      "${properties_part}"
      "${own_display_part}"
      "${serial_part}"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
  endif()
endfunction()

# Collects every .cpp below <dir>, test folders left out, into <out>.
function(halx_glob_sources out dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/tests/")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Adds every folder named "tests" below <dir> that has a CMakeLists.txt.
function(halx_add_test_folders dir)
  if(NOT HALX_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
  foreach(list_file ${lists})
    get_filename_component(test_dir "${list_file}" DIRECTORY)
    get_filename_component(test_dir_name "${test_dir}" NAME)
    if(test_dir_name STREQUAL "tests")
      add_subdirectory("${test_dir}")
    endif()
  endforeach()
endfunction()
