# Source locations in messages (__FILE__) read as repository paths ("basictools/xmltools.cpp"),
# wherever the build folder lies. The compiler sees the absolute source path or, behind a
# compiler cache whose base folder holds the checkout, the path relative to the build folder
# ("../basictools/..." in-tree, "../../work/src/basictools/..." for a folder elsewhere): each
# form gets its own prefix map. Ninja and Make compile from the top of the build folder.
function(halx_source_location_maps)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" real_source)
  file(REAL_PATH "${CMAKE_BINARY_DIR}" real_build)
  set(roots "${PROJECT_SOURCE_DIR}" "${real_source}")
  foreach(build "${CMAKE_BINARY_DIR}" "${real_build}")
    foreach(source "${PROJECT_SOURCE_DIR}" "${real_source}")
      file(RELATIVE_PATH relative "${build}" "${source}")
      list(APPEND roots "${relative}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES roots)
  foreach(root IN LISTS roots)
    # An empty path: the build folder is the checkout itself, and the paths are repository paths.
    if(NOT root STREQUAL "")
      add_compile_options("-fmacro-prefix-map=${root}/=")
    endif()
  endforeach()
endfunction()

halx_source_location_maps()
