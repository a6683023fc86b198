zq_add_benchmark(pdf_compression SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_compression.cpp LIBS zq_pdf)
