# cmake -DSAMPLE=FILE -DDIRECTORY=DIR -P place-sample.cmake
#
# The build's side of the sample configuration: DIRECTORY/morvastel.txt.sample is always the
# current SAMPLE; DIRECTORY/morvastel.txt is written only where there is none, since once it
# exists it may hold the user's own lines.
cmake_minimum_required(VERSION 3.25)
foreach(required SAMPLE DIRECTORY)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "place-sample.cmake: -D${required}=... is missing")
  endif()
endforeach()

file(COPY_FILE "${SAMPLE}" "${DIRECTORY}/morvastel.txt.sample" ONLY_IF_DIFFERENT)
if(NOT EXISTS "${DIRECTORY}/morvastel.txt" AND NOT IS_SYMLINK "${DIRECTORY}/morvastel.txt")
  file(COPY_FILE "${SAMPLE}" "${DIRECTORY}/morvastel.txt")
endif()
