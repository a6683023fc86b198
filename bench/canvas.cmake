zq_add_benchmark(canvas SOURCES ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp)
