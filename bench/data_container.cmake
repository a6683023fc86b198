zq_add_benchmark(data_container SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_container.cpp LIBS zq_formats)
