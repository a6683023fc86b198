zq_add_benchmark(desk_paint SOURCES ${CMAKE_CURRENT_LIST_DIR}/desk_paint.cpp LIBS zq_paint)
