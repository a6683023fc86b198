zq_add_benchmark(device_context SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_context.cpp)
