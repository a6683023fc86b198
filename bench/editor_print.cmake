find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_print SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_print.cpp LIBS zq_editor)
target_link_libraries(editor_print PRIVATE Qt6::Widgets)
