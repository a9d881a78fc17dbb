# Warnings for our own targets: halx_warnings(<target>)
function(halx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Registers a GoogleTest executable with CTest.
#   halx_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...] [GUI] [SERIAL <regex>]
#                 [PROCESSORS <n>])
# GUI tests get the label "gui"; the test command runs them under xvfb-run.
function(halx_add_test name)
  cmake_parse_arguments(T "GUI" "SERIAL;PROCESSORS" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  halx_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  set(labels ${T_LABELS})
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  # gtest_discover_tests splits list-valued properties, so the labels are set by a script of
  # our own that CTest includes after the discovered tests.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # SERIAL: a regular expression of the tests that must run alone (they need the keyboard
  # focus or the pointer of the one X display that the GUI tests share).
  # PROCESSORS: how many of CTest's parallel slots each test takes (a test with a process tree of
  # its own, such as an X server and a plug-in's threads).
  if(labels OR T_ENVIRONMENT OR T_SERIAL OR T_PROCESSORS)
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
    set(properties_part "")
    if(properties)
      set(properties_part "  set_tests_properties(\${${name}_TESTS} PROPERTIES${properties})\n")
    endif()
    file(WRITE "${label_script}"
      "if(${name}_TESTS)\n"
      "${properties_part}"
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
