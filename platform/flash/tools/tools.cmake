# swfrender: plays a movie headless and writes its trace log, FSCommands and
# pictures of chosen frames.
add_executable(swfrender ${CMAKE_CURRENT_LIST_DIR}/swfrender.cpp)
target_link_libraries(swfrender PRIVATE pm_swf_player)
install(TARGETS swfrender RUNTIME DESTINATION .)
