inarow_test(recorded_stream_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorded_stream_test.cpp LIBS inarow_touch)
