# cmake -DINPUT=FILE -DOUTPUT=FILE -P crlf.cmake
#
# Writes INPUT to OUTPUT with CR LF line ends, whichever ends INPUT has: Notepad on Windows
# before 10 shows a file with bare LF ends as one line.
cmake_minimum_required(VERSION 3.25)
foreach(required INPUT OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "crlf.cmake: -D${required}=... is missing")
  endif()
endforeach()

file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
