# The release archives, made by CPack from the install rules' "program" component:
#   Linux: morvastel-VERSION-Linux.tar.gz, unpacked as a prefix (bin/, share/man/man1/,
#          share/doc/morvastel/)
#   Windows: morvastel-VERSION-win32.zip, one flat folder, its text files with CR LF ends
# Neither has a top-level folder: the layout is the one an install makes, so that it can be
# unpacked into any prefix, and the programs find morvastel.txt beside themselves wherever
# that is.

if(WIN32)
  set(morvastel_readme ${CMAKE_BINARY_DIR}/shipped/README.txt)
  morvastel_crlf_copy(${PROJECT_SOURCE_DIR}/README.md ${morvastel_readme})
  add_custom_target(morvastel_readme ALL DEPENDS ${morvastel_readme})
  add_dependencies(morvastel_programs morvastel_readme)
  install(FILES ${morvastel_readme} DESTINATION ${MORVASTEL_INSTALL_DOCDIR} COMPONENT program)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${MORVASTEL_INSTALL_DOCDIR}
    COMPONENT program)
endif()

set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
# Only the shipped component: the programs, their configuration and its sample beside it, the
# manual pages and the README.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
