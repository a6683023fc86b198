zq_add_benchmark(pdf_cid_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_cid_tables.cpp LIBS zq_pdf)
