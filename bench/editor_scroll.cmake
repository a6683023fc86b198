find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(editor_scroll SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_scroll.cpp LIBS zq_editor)
target_link_libraries(editor_scroll PRIVATE Qt6::Widgets)
