zq_add_benchmark(image_codecs SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_codecs.cpp)
