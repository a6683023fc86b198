zq_add_benchmark(rtf_write SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtf_write.cpp LIBS zq_formats)
