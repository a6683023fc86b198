find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_keys SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_keys.cpp LIBS zq_editor)
target_link_libraries(editor_keys PRIVATE Qt6::Widgets)
