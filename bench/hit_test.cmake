zq_add_benchmark(hit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hit_test.cpp LIBS zq_engine)
