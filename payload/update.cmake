# The update job: UnpackResource and the all-or-nothing replacement of the game's files.
add_library(qm_update STATIC ${CMAKE_CURRENT_LIST_DIR}/update.cpp ${CMAKE_CURRENT_LIST_DIR}/update.h
                             ${CMAKE_CURRENT_LIST_DIR}/memory_stream.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/memory_stream.h)
target_link_libraries(qm_update PUBLIC yp_decoder qm_win32)
qm_warnings(qm_update)
