zq_add_benchmark(text_conversion SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_conversion.cpp)
