zq_add_benchmark(text_fallback SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_fallback.cpp)
