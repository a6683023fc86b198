zq_add_benchmark(keystroke SOURCES ${CMAKE_CURRENT_LIST_DIR}/keystroke.cpp LIBS zq_engine)
