zq_add_benchmark(charattr_interface SOURCES ${CMAKE_CURRENT_LIST_DIR}/charattr_interface.cpp LIBS zq_model)
