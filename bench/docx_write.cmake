zq_add_benchmark(docx_write SOURCES ${CMAKE_CURRENT_LIST_DIR}/docx_write.cpp LIBS zq_formats)
