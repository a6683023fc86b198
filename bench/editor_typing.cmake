find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_typing SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_typing.cpp LIBS zq_editor)
target_link_libraries(editor_typing PRIVATE Qt6::Widgets)
