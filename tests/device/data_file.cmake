inarow_test(data_file_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_file_test.cpp LIBS inarow_log)
