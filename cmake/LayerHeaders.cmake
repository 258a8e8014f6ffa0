# Each layer's target sees only its own headers and those of the layers below
# it, so an include that runs upwards fails to compile. A layer's include root
# lives in the build tree and holds links to the folders (or single headers) of
# src/ that the layer exposes, and nothing else:
#   orvane_layer_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <path below src/>...)
# A path must not lie inside another path given for the same target.
function(orvane_layer_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(path ${ARGN})
    set(link ${root}/${path})
    if(IS_DIRECTORY ${link} AND NOT IS_SYMLINK ${link})
      # Left by a layout that linked this folder entry by entry: drop those links.
      file(GLOB stale LIST_DIRECTORIES true ${link}/*)
      foreach(entry ${stale})
        if(IS_SYMLINK ${entry})
          file(REMOVE ${entry})
        endif()
      endforeach()
      file(GLOB stale LIST_DIRECTORIES true ${link}/*)
      if(NOT stale)
        file(REMOVE_RECURSE ${link})
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${path} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
  if(NOT scope STREQUAL "PRIVATE")
    set_property(TARGET ${target} APPEND PROPERTY ORVANE_PUBLIC_HEADER_PATHS ${ARGN})
  endif()
endfunction()

# Makes the build of a layer's target refuse what its layer may not include
# (cmake/check_layer_includes.py: a path that climbs, a file of another layer
# found beside the including file, a Qt module the target does not link), and
# compiles each of its public headers alone, with only what a user of the
# target sees: orvane_check_layer(<target>), once the target is complete.
function(orvane_check_layer target)
  set(dir ${CMAKE_BINARY_DIR}/layers/checks/${target})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(base ${target} SOURCE_DIR)
    file(GENERATE OUTPUT ${dir}/files.txt CONTENT "target ${target}
src ${CMAKE_SOURCE_DIR}/src
layers ${CMAKE_BINARY_DIR}/layers
base ${base}
source $<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,;>
include $<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,;>
")
    add_custom_command(OUTPUT ${dir}/ok
      COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/check_layer_includes.py
        ${dir}/files.txt ${dir}/ok ${dir}/ok.d
      DEPENDS ${CMAKE_SOURCE_DIR}/cmake/check_layer_includes.py ${dir}/files.txt
      DEPFILE ${dir}/ok.d
      COMMENT "Checking what ${target} includes"
      VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${dir}/ok)
    add_dependencies(${target} ${target}_includes)
  endif()
  if(type STREQUAL "EXECUTABLE")
    return()
  endif()
  get_target_property(paths ${target} ORVANE_PUBLIC_HEADER_PATHS)
  set(units)
  foreach(path ${paths})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${path})
      file(GLOB_RECURSE headers RELATIVE ${CMAKE_SOURCE_DIR}/src CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/src/${path}/*.h)
    elseif(path MATCHES "\\.h$")
      set(headers ${path})
    else()
      set(headers)
    endif()
    foreach(header ${headers})
      set(unit ${dir}/headers/${header}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n" @ONLY)
      list(APPEND units ${unit})
    endforeach()
  endforeach()
  if(units)
    add_library(${target}_headers OBJECT ${units})
    set_target_properties(${target}_headers PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
      POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${target}_headers PRIVATE ${target} orvane_warnings)
  endif()
endfunction()
