// A scan job run end to end leaves its record in the device's scan
// history, written by the scan thread as the job ends: read back by the
// independent reader and by the driver's conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dev/dev_cdevdata.h"
#include "tests/dev/test_history_support.h"
#include "tests/dev/test_scan_support.h"

namespace {

using historytest::PythonRead;

class HistoryOfAScan : public devtest::ScanTest {};

TEST_F(HistoryOfAScan, TheScanThreadRecordsTheJobItRan) {
  Open("simduplex");
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4, true);
  SendConfiguration();
  // The serial number the device's inquiry reports at session begin.
  m_database->ConfigEnumAdd("serialnumber", "SN42", DB_CONFIG_TARGET_ADF);
  m_feeder->pfnScanBatch(3, m_images.c_str());
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  std::vector<devtest::Output> outputs = Drain();
  m_dev->ScanEnd();
  ASSERT_FALSE(outputs.empty());
  ASSERT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);

  const std::string serial = CDevData::GetScannerConfigSerialNumber(DB_FIRMWARE_ADF, m_database.get());
  const std::string model = CDevData::GetScannerConfigModel(DB_FIRMWARE_ADF, m_database.get());
  const std::string file = m_root + ("/simduplex/data/" + serial + "/" + model + "_" + serial + ".hst");
  std::string listing;
  testsupport::RunProgram({"find", m_root}, &listing);
  ASSERT_TRUE(testsupport::FileExists(file)) << file << "\n" << listing;
  EXPECT_EQ((std::vector<std::string>{"1", "[6, 3, \"ENDOFJOB\"]"}),
            PythonRead(file, {"len(h['records'])",
                              "[h['records'][0]['images'], h['records'][0]['sheets'], h['records'][0]['status']]"}));
  const std::string xml = m_dir / "history.xml";
  ASSERT_EQ(OS_STS_SUCCESS, m_pdevdata->UnpackScanHistory(xml.c_str(), file.c_str(), nullptr));
  std::string text = testsupport::ReadFileText(xml), lint;
  EXPECT_NE(std::string::npos, text.find("<totalimagecount>6</totalimagecount>")) << text;
  EXPECT_NE(std::string::npos, text.find("<status>success</status>")) << text;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", xml}, &lint));
}

}  // namespace
