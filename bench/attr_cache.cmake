zq_add_benchmark(attr_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/attr_cache.cpp LIBS zq_model)
