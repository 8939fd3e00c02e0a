# The release archives, made by CPack from the install rules' "program" component:
#   Linux: morvastel-VERSION-Linux.tar.gz, unpacked as a prefix (bin/, share/man/man1/,
#          share/doc/morvastel/)
#   Windows: morvastel-VERSION-win32.zip, one flat folder, its text files with CR LF ends:
#            the programs, morvastel.txt, README.txt (windows/), the context-menu scripts and
#            README.md
# Neither has a top-level folder: the layout is the one an install makes, so that it can be
# unpacked into any prefix, and the programs find morvastel.txt beside themselves wherever
# that is.

if(WIN32)
  # For a Windows user: a plain-text guide, the scripts that add and remove Explorer's
  # context-menu entries and the one their clean entry runs (cmd reads its labels reliably
  # only with CR LF ends), and the full README, which README.txt points to.
  set(morvastel_windows_files)
  foreach(name README.txt add-to-explorer.cmd remove-from-explorer.cmd ask-and-clean.cmd)
    set(shipped ${CMAKE_BINARY_DIR}/shipped/${name})
    morvastel_crlf_copy(${PROJECT_SOURCE_DIR}/windows/${name} ${shipped})
    list(APPEND morvastel_windows_files ${shipped})
  endforeach()
  morvastel_crlf_copy(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/shipped/README.md)
  list(APPEND morvastel_windows_files ${CMAKE_BINARY_DIR}/shipped/README.md)
  add_custom_target(morvastel_windows_files ALL DEPENDS ${morvastel_windows_files})
  add_dependencies(morvastel_programs morvastel_windows_files)
  install(FILES ${morvastel_windows_files} DESTINATION ${MORVASTEL_INSTALL_DOCDIR}
    COMPONENT program)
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
