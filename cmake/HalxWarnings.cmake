# Warnings for our own targets: halx_warnings(<target>)
function(halx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Registers a GoogleTest executable with CTest.
#   halx_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [GUI])
# GUI tests get the label "gui"; the test command runs them under xvfb-run.
function(halx_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  halx_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  set(labels ${T_LABELS})
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}")
endfunction()
