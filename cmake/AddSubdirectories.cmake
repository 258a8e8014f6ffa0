# Adds every folder directly below the calling CMakeLists.txt that has a
# CMakeLists.txt of its own, in name order, so a new folder needs no edit here;
# it is picked up when cmake runs again.
function(orvane_add_subdirectories)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${entries})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
