// A unit's serial number in the model configuration, at every length
// around the bounds of its keys: the feeder's "serialnumber_adf_enum_" and
// the flatbed's "serialnumber_flatbed_enum_" leave 41 and 37 characters of
// an entry name of 64 bytes.  A serial number the key does not hold is the
// unit's serial number all the same, whole, never the absence of one (the
// absence gives the device the folder of every device's folder); the first
// one a unit reports stays its serial number, as the list's first value
// does.  Also the device report's serial number, stored whole however long
// it is.
#include <gtest/gtest.h>

#include <string>

#include "dev/dev_cdevdata.h"
#include "tests/dev/test_cdevdata_support.h"

namespace {

using devdatatest::DevDataTest;

class DevDataSerialKey : public DevDataTest {
 protected:
  void SetUp() override {
    DevDataTest::SetUp();
    m_database->ConfigEnumDelete("serialnumber", "SN1001", DB_CONFIG_TARGET_ADF);
  }
};

struct Unit {
  EDBID_FIRMWARE edbidfirmware;
  EDBCONFIGTARGET etarget;
  size_t u32Fits;  // the longest serial number a key of the unit holds
};

const Unit kUnits[] = {{DB_FIRMWARE_ADF, DB_CONFIG_TARGET_ADF, 41}, {DB_FIRMWARE_FLATBED, DB_CONFIG_TARGET_FLATBED, 37}};

TEST_F(DevDataSerialKey, ASerialNumberTheKeyDoesNotHoldIsKeptWhole) {
  for (const Unit& unit : kUnits) {
    for (size_t length : {unit.u32Fits - 1, unit.u32Fits, unit.u32Fits + 1, (size_t)127, (size_t)128, (size_t)300}) {
      SCOPED_TRACE("unit " + std::to_string(unit.edbidfirmware) + ", " + std::to_string(length) + " characters");
      for (char last : {'A', 'B'}) {
        const std::string serial = std::string(length - 1, 'P') + last;
        m_database.reset();
        m_database = std::make_unique<CDatabase>();
        ASSERT_TRUE(m_database->IsConstructed());
        m_database->ConfigEnumAdd("serialnumber", serial.c_str(), unit.etarget);
        const char* kept = CDevData::GetScannerConfigSerialNumber(unit.edbidfirmware, m_database.get());
        ASSERT_NE(nullptr, kept) << "the serial number counts as absent";
        EXPECT_EQ(serial, kept);
        // A second one reported later does not replace it.
        m_database->ConfigEnumAdd("serialnumber", (serial + "X").c_str(), unit.etarget);
        EXPECT_EQ(serial, CDevData::GetScannerConfigSerialNumber(unit.edbidfirmware, m_database.get()));
        // The other unit has none.
        const EDBID_FIRMWARE other = unit.edbidfirmware == DB_FIRMWARE_ADF ? DB_FIRMWARE_FLATBED : DB_FIRMWARE_ADF;
        EXPECT_EQ(nullptr, CDevData::GetScannerConfigSerialNumber(other, m_database.get()));
      }
    }
  }
  EXPECT_FALSE(Logged("SStrCpy failed")) << "a key was cut";
}

}  // namespace
