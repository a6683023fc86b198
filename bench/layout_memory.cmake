zq_add_benchmark(layout_memory SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_memory.cpp LIBS zq_paint zq_formats)
