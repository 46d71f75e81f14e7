# Player sources: list them in PLAYER_SOURCES with ${CMAKE_CURRENT_LIST_DIR}/name.cpp
# (builtins/: one registration unit per built-in class, run by builtins.cpp)
list(APPEND PLAYER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scriptbudget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/avm1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/movieclip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/drawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/filters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/geom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builtins/color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runner.cpp)
