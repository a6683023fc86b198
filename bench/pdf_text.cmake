zq_add_benchmark(pdf_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_text.cpp LIBS zq_pdf)
