# cmake -DIN=FILE -DOUT=DIGEST -P write_digest.cmake
# Writes the digest of FILE (codec/digest.h): its size in decimal, one space, its SHA-256 in
# lowercase hex. The digest is left untouched when it already says so, so that nothing downstream
# rebuilds: the build takes every digest again at each run, and what follows a digest is rebuilt
# when its content changes, whatever the file's time stamp says.
if(NOT EXISTS "${IN}" OR IS_DIRECTORY "${IN}")
  message(FATAL_ERROR "${IN}: no such file (yppack check DIR says what a payload folder lacks)")
endif()
file(SIZE "${IN}" size)
file(SHA256 "${IN}" hash)
set(digest "${size} ${hash}")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL digest)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${digest}")
