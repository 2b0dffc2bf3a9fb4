inarow_test(process_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp LIBS inarow_process inarow_log)
