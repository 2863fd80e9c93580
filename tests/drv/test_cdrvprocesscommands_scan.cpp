// Scans from the host through the driver's task road on the simulated
// models.
#include <gtest/gtest.h>

#include "tests/drv/test_drv_scan_support.h"

using drvtest::Element;
using drvtest::Status;

namespace {

class ScanCommandTest : public drvtest::DriverSessionTest {};

TEST_F(ScanCommandTest, ADuplexBatchComesOutImageByImage) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  const std::string begun = Command("<scanbegin/>");
  ASSERT_EQ("success", Status(begun)) << begun;
  std::string out = NextOutput();
  ASSERT_EQ("success", Status(out)) << out;
}

}  // namespace
