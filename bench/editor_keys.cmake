find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_keys.cpp LIBS zq_editor)
target_link_libraries(editor_keys PRIVATE Qt6::Widgets)
# The book-length RTF of the shared fixtures, beside the source tree.
target_compile_definitions(editor_keys PRIVATE
  ZQ_BOOK_RTF="${PROJECT_SOURCE_DIR}/../shared/fixtures/real-5/long-styled.lo.rtf")
