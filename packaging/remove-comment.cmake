# Run by CPack on the staged files before it packs them: takes the
# compilers' version strings (.comment) out of the programs, as Debian's
# dh_strip does; CPack's own stripping keeps them.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_RECHNER_OBJCOPY}" --remove-section=.comment "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
