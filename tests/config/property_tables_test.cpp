// Its own executable: the tables must not exist yet when the test begins.
#include "config/properties.h"
#include "config/properties_internal.h"

#include "sim_root.h"

#include <gtest/gtest.h>

TEST(PropertyTablesTest, LookupBeforeCreationCreatesTablesThatCreationKeeps) {
  SimRoot sim;
  ASSERT_EQ(environmentProperties, nullptr);
  ASSERT_EQ(userProperties, nullptr);
  const char* name = getProperty("E_X.name", "x.bmp");
  EXPECT_STREQ(name, "x.bmp");
  ASSERT_NE(userProperties, nullptr);
  createPropertyTables();
  EXPECT_EQ(environmentProperties->size(), 1u);
  EXPECT_EQ(name, getProperty("E_X.name", "other.bmp"));
}
