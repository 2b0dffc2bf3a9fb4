inarow_test(gps_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gps_test.cpp LIBS inarow_gps)
