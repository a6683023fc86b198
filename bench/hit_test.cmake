zq_add_benchmark(hit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hit_test.cpp LIBS zq_engine)
# The desk fixture of the engine tests lays the two pages out.
target_include_directories(hit_test PRIVATE ${PROJECT_SOURCE_DIR})
