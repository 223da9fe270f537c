# cmake -DFROM=<folder> -DTO=<folder> -P fresh_copy.cmake
# Replaces TO with a copy of FROM's contents.
if(NOT FROM OR NOT TO OR NOT IS_DIRECTORY "${FROM}")
  message(FATAL_ERROR "fresh_copy: FROM must name a folder and TO be given")
endif()
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
file(COPY "${FROM}/" DESTINATION "${TO}")
