zq_add_benchmark(pdf_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_export.cpp LIBS zq_paint zq_pdf zq_formats)
target_compile_definitions(pdf_export PRIVATE ZQ_BOOK_RTF="${CMAKE_CURRENT_LIST_DIR}/data/long-styled.rtf")
