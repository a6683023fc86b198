zq_add_benchmark(html_write SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_write.cpp LIBS zq_formats)
