zq_add_benchmark(paint_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/paint_draw.cpp LIBS zq_paint)
