zq_add_benchmark(font_widths SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_widths.cpp)
