# Opening a kernel watchdog arms it, so this test is not registered with CTest: the full-system
# test runs it in its guest, against the kernel's softdog (tests/system/).
inarow_executable(kernel_watchdog_test BACKEND sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernel_watchdog_test.cpp
  LIBS inarow_process inarow_log inarow_test_support GTest::gtest GTest::gtest_main)
