zq_add_benchmark(rtf_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtf_read.cpp LIBS zq_formats)
