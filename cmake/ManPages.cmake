# Installs a man page compressed, as Debian keeps them: orvane_man_page(docs/man/x.1).
function(orvane_man_page source)
  get_filename_component(name ${source} NAME)
  get_filename_component(section_suffix ${source} LAST_EXT)
  string(SUBSTRING ${section_suffix} 1 -1 section)
  set(output ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
