zq_add_benchmark(emf_metafile SOURCES ${CMAKE_CURRENT_LIST_DIR}/emf_metafile.cpp)
