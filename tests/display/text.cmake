inarow_test(text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp LIBS inarow_text inarow_memory_page)
