# Player sources: list them in PLAYER_SOURCES with ${CMAKE_CURRENT_LIST_DIR}/name.cpp
