# Renderer sources: list them in RENDER_SOURCES with ${CMAKE_CURRENT_LIST_DIR}/name.cpp
list(APPEND RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/htmltext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shapepictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp)
