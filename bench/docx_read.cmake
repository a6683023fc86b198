zq_add_benchmark(docx_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/docx_read.cpp LIBS zq_formats)
