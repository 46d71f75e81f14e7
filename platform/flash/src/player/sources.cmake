# Player sources: list them in PLAYER_SOURCES with ${CMAKE_CURRENT_LIST_DIR}/name.cpp
list(APPEND PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scriptbudget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/avm1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner.cpp)
