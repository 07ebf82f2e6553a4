# Run by CPack once it has installed and stripped the programs into its
# staging folder, before it builds the Debian package
# (CPACK_PRE_BUILD_SCRIPTS in cmake/packaging.cmake): removes the .comment
# section, the compilers' version notes, from every program, as Debian's own
# packaging does, since a plain strip keeps it.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(
    COMMAND "${CPACK_KORVAXEN_STRIP}" --remove-section=.comment "${program}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_KORVAXEN_STRIP} could not strip ${program}")
  endif()
endforeach()
