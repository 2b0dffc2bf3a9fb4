inarow_test(properties_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties_test.cpp LIBS inarow_config)
inarow_test(property_tables_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/property_tables_test.cpp LIBS inarow_config)
inarow_test(property_file_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/property_file_test.cpp LIBS inarow_config)
inarow_test(catalogue_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/catalogue_test.cpp LIBS inarow_config)
