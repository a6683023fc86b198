zq_add_benchmark(plain_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/plain_text.cpp LIBS zq_formats)
