zq_add_benchmark(char_measure SOURCES ${CMAKE_CURRENT_LIST_DIR}/char_measure.cpp LIBS zq_paint)
