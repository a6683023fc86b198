zq_add_benchmark(printing SOURCES ${CMAKE_CURRENT_LIST_DIR}/printing.cpp LIBS zq_print)
