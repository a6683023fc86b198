zq_add_benchmark(qvx SOURCES ${CMAKE_CURRENT_LIST_DIR}/qvx.cpp LIBS zq_formats)
