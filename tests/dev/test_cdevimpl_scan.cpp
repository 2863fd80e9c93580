// A batch through the device layer: the scan thread fetches each sheet's
// images from the device stand-in, passes them through the component and
// hands the outputs to the caller, whose image ends reach both again; the
// files are read back with tiffinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/dev/test_scan_support.h"
#include "tests/support/support.h"

namespace {

using devtest::Element;
using devtest::Output;

class ScanBatch : public devtest::ScanTest {
 protected:
  // What tiffinfo says of the file: width, length, resolution, compression.
  struct Tiff {
    std::string width, length, resolution, compression;
  };
  Tiff TiffInfo(const std::string& a_path) {
    std::string text;
    EXPECT_EQ(0, testsupport::RunProgram({"tiffinfo", a_path}, &text)) << a_path;
    Tiff tiff;
    std::smatch match;
    if (std::regex_search(text, match, std::regex("Image Width: ([0-9]+) Image Length: ([0-9]+)"))) {
      tiff.width = match[1];
      tiff.length = match[2];
    }
    if (std::regex_search(text, match, std::regex("Resolution: ([0-9.]+),"))) tiff.resolution = match[1];
    if (std::regex_search(text, match, std::regex("Compression Scheme: ([^\\n]+)"))) tiff.compression = match[1];
    return tiff;
  }
};

TEST_F(ScanBatch, TenDuplexSheetsGiveEveryWindowOfBothSides) {
  Open("simduplex");
  // 200 dpi (enumeration value 4) bitonal on both sides, colour in front.
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT}, 4, true);
  SendConfiguration();
  m_feeder->pfnScanBatch(10, m_images.c_str());
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  const std::vector<Output> outputs = Drain();
  m_dev->ScanEnd();

  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
  std::map<std::string, int> perWindow;
  std::set<std::string> files;
  for (const Output& output : outputs) {
    if (output.edevsts != DEV_STS_SUCCESS) continue;
    const std::string file = Element(output.szReport, "imagefilename");
    files.insert(file);
    perWindow[Element(output.szReport, "cameratype") + " " + Element(output.szReport, "imageformat")]++;
    const Tiff tiff = TiffInfo(file);
    // The report gives sizes in 1/1200 inch.
    EXPECT_EQ(std::stol(Element(output.szReport, "imagewidth")) * 200 / 1200, std::stol(tiff.width)) << file;
    EXPECT_EQ(std::stol(Element(output.szReport, "imageheight")) * 200 / 1200, std::stol(tiff.length)) << file;
    EXPECT_EQ("200", tiff.resolution) << file;
    const bool bitonal = Element(output.szReport, "imageformat") == "bw";
    EXPECT_EQ(bitonal ? "CCITT Group 4" : "None", tiff.compression) << file;
  }
  EXPECT_EQ(30u, files.size()) << "three windows on ten sheets, each its own file";
  EXPECT_EQ(10, perWindow["front bw"]);
  EXPECT_EQ(10, perWindow["front rgb_24"]);
  EXPECT_EQ(10, perWindow["rear bw"]);
  // Every device image was ended at the device, once.
  EXPECT_EQ(20, devtest::Received(*m_feeder, "imageend"));
  const std::vector<std::string> zibro = testsupport::ZibroTasks(m_system + "/simduplex/lib");
  EXPECT_EQ(20, std::count(zibro.begin(), zibro.end(), "setinput"));
}

// The duplex model's feeder detects paper; with the transport's auto start
// off the device is not asked and the scan must not wait for paper that
// nobody looks for: the batch comes out at once.
TEST_F(ScanBatch, AFeederThatDetectsPaperScansWithoutAutoStart) {
  Open("simduplex");
  Allow(DB_ID_TRANSPORTAUTOSTART, {1, 2}, 1);
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4, true);
  SendConfiguration();
  m_feeder->pfnScanBatch(2, m_images.c_str());
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  const std::vector<Output> outputs = Drain();
  m_dev->ScanEnd();
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
  EXPECT_EQ(4, std::count_if(outputs.begin(), outputs.end(),
                             [](const Output& a_output) { return a_output.edevsts == DEV_STS_SUCCESS; }));
}

TEST_F(ScanBatch, TheSimplexModelGivesFrontFilesOnly) {
  Open("simsimplex");
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 8, true);
  SendConfiguration();
  m_feeder->pfnScanBatch(3, m_images.c_str());
  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  const std::vector<Output> outputs = Drain();
  m_dev->ScanEnd();
  int images = 0;
  for (const Output& output : outputs) {
    if (output.edevsts != DEV_STS_SUCCESS) continue;
    images++;
    EXPECT_EQ("front", Element(output.szReport, "cameratype"));
  }
  EXPECT_EQ(3, images);
  EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
}

}  // namespace
