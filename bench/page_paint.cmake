zq_add_benchmark(page_paint SOURCES ${CMAKE_CURRENT_LIST_DIR}/page_paint.cpp LIBS zq_paint)
