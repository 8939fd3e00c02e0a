# Included by the install script (src/CMakeLists.txt) with morvastel_sample (the sample
# configuration) and morvastel_destination (where the programs go, relative to the prefix).
#
# The configuration beside the installed programs is the user's once it exists: it is
# installed only where there is none, and the output says which of the two happened.
# morvastel.txt.sample beside it is always the current sample (its own install rule).
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
cmake_path(SET destination NORMALIZE "${CMAKE_INSTALL_PREFIX}/${morvastel_destination}")
cmake_path(APPEND destination morvastel.txt OUTPUT_VARIABLE config)
if(EXISTS "$ENV{DESTDIR}${config}" OR IS_SYMLINK "$ENV{DESTDIR}${config}")
  message(STATUS "Kept: $ENV{DESTDIR}${config} (already there; the current sample is "
    "morvastel.txt.sample beside it)")
else()
  file(INSTALL DESTINATION "${destination}" TYPE FILE RENAME morvastel.txt
    FILES "${morvastel_sample}")
endif()
cmake_policy(POP)
