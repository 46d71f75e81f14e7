# Renderer sources: list them in RENDER_SOURCES with ${CMAKE_CURRENT_LIST_DIR}/name.cpp
