zq_add_benchmark(streams SOURCES ${CMAKE_CURRENT_LIST_DIR}/streams.cpp)
