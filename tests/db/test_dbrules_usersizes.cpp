// User page sizes from the configuration join the preset lists.  The preset
// table is the process's, so this test has a program of its own.
#include <gtest/gtest.h>

#include "tests/db/test_dbscenario_support.h"

namespace {

class UserSizes : public dbscenario::Runner {};

TEST_F(UserSizes, UserSizesFromTheConfigurationJoinThePresetsThatFit) {
  m_cfg->Set(OS_CFGSECTION_SUPPORTEDSIZES, OS_CFGTAG_N0, "USER3 centimeters 21 0 29 70");
  m_cfg->Set(OS_CFGSECTION_SUPPORTEDSIZES, OS_CFGTAG_N0 + 1, "USER0 inches 8 50 11 0");
  Run({"", {"simduplex", ""}, {{DB_ID_WINDOWSIZE, {2}, DB_ACCESS_READWRITE, {1, 2}, 2, nullptr}}, {}, true, 0, {},
       {{0, DB_ID_WINDOWSIZE, 2, dbscenario::kDefaultList, {1, 2, 75, 78}}}, {}, {}});
  EXPECT_EQ(m_database->Convert1200FromSupportedSizes(78, false, 0, 0, DB_ID_FRAMEWIDTH), 9921);
  EXPECT_EQ(m_database->Convert1200FromSupportedSizes(78, false, 0, 0, DB_ID_FRAMEHEIGHT), 14031);
  EXPECT_EQ(m_database->Convert1200FromSupportedSizes(75, false, 0, 0, DB_ID_FRAMEWIDTH), 10200);
}

}  // namespace
