zq_add_benchmark(html_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/html_read.cpp LIBS zq_formats)
