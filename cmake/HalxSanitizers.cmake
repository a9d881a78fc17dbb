# Sanitizer builds: -DHALX_SANITIZE=address;undefined or -DHALX_SANITIZE=thread.
# Applies to every target of the project (our code, the JUCE module libraries, the engine).
# Reports stop the program (-fno-sanitize-recover), so a report fails its test.
# The run-time options and suppressions live in cmake/sanitizers/ (see scripts/test.sh).
set(HALX_SANITIZE "" CACHE STRING "Sanitizers to build with: address;undefined, or thread (empty: none)")

if(HALX_SANITIZE)
  set(halx_sanitize_flags "")
  set(halx_known address undefined thread)
  foreach(sanitizer IN LISTS HALX_SANITIZE)
    if(NOT sanitizer IN_LIST halx_known)
      message(FATAL_ERROR "HALX_SANITIZE: unknown sanitizer '${sanitizer}' (address, undefined, thread)")
    endif()
  endforeach()
  if("thread" IN_LIST HALX_SANITIZE AND ("address" IN_LIST HALX_SANITIZE OR "undefined" IN_LIST HALX_SANITIZE))
    message(FATAL_ERROR "HALX_SANITIZE: thread cannot be combined with address or undefined")
  endif()
  if("address" IN_LIST HALX_SANITIZE)
    list(APPEND halx_sanitize_flags -fsanitize=address)
  endif()
  if("undefined" IN_LIST HALX_SANITIZE)
    # GCC leaves the float-to-integer check out of "undefined".
    list(APPEND halx_sanitize_flags -fsanitize=undefined -fsanitize=float-cast-overflow)
  endif()
  if("thread" IN_LIST HALX_SANITIZE)
    list(APPEND halx_sanitize_flags -fsanitize=thread)
  endif()
  list(APPEND halx_sanitize_flags -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
  add_compile_options(${halx_sanitize_flags})
  add_link_options(${halx_sanitize_flags})
  # Every test program links the whole GUI library, so a sanitized tree is mostly copies of it:
  # debug sections are compressed and relative relocations packed (glibc 2.36 reads them).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_link_options(-gz -Wl,-z,pack-relative-relocs)
    if("address" IN_LIST HALX_SANITIZE AND "undefined" IN_LIST HALX_SANITIZE)
      # With both sanitizers GCC's address checks put a red zone around each descriptor of the
      # undefined-behaviour checks, which trebles the data: globals are left out of the address
      # checks (the bounds check still catches an index past a fixed-size table). -O1 compiles
      # this tree in less than half the time of -O3 (JUCE's -O3 is taken off in HalxJuce).
      add_compile_options(-gz --param=asan-globals=0 -O1)
      set(HALX_SANITIZER_OPTIMISE_LESS ON)
    endif()
  endif()
  add_compile_definitions(HALX_SANITIZED=1)
  if("address" IN_LIST HALX_SANITIZE)
    # Tests that load the plug-in module through a host: the host unloads the module before the
    # leak check runs, so the frames of what it left cannot be named there. Memory errors are
    # still reported; leak checking stays on for every other test.
    set(HALX_MODULE_TEST_ENVIRONMENT "ASAN_OPTIONS=abort_on_error=1:detect_leaks=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1")
  endif()
  message(STATUS "Sanitizers: ${HALX_SANITIZE}")
endif()
