# File format sources: list them in FORMAT_SOURCES with ${CMAKE_CURRENT_LIST_DIR}/name.cpp
list(APPEND FORMAT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movie.cpp
  ${CMAKE_CURRENT_LIST_DIR}/character.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp)
