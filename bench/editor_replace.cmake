find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_replace SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_replace.cpp LIBS zq_editor)
target_link_libraries(editor_replace PRIVATE Qt6::Widgets)
