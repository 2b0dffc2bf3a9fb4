inarow_test(log_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_test.cpp LIBS inarow_log)
