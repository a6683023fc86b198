find_package(Qt6 REQUIRED COMPONENTS Widgets)
zq_add_benchmark(window_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_messages.cpp LIBS zq_qt)
target_link_libraries(window_messages PRIVATE Qt6::Widgets)
