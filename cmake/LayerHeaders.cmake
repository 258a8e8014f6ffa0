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
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${path} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The entries of a folder of src/ (files and subfolders), without the subfolders
# named after EXCEPT: orvane_folder_entries(<var> <folder> [EXCEPT <name>...]).
function(orvane_folder_entries var folder)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/src CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/${folder}/*)
  foreach(name ${ARG_EXCEPT})
    list(REMOVE_ITEM entries ${folder}/${name})
  endforeach()
  set(${var} ${entries} PARENT_SCOPE)
endfunction()
