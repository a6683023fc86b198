zq_add_benchmark(pdf_size SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_size.cpp LIBS zq_paint zq_pdf zq_formats)
# The book-length RTF of the shared fixtures, beside the source tree.
target_compile_definitions(pdf_size PRIVATE
  ZQ_BOOK_RTF="${PROJECT_SOURCE_DIR}/../shared/fixtures/real-5/long-styled.lo.rtf")
