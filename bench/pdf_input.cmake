zq_add_benchmark(pdf_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_input.cpp LIBS zq_pdf)
