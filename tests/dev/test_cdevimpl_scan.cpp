// A batch through the device layer: the scan thread fetches each sheet's
// images from the device stand-in, passes them through the component and
// hands the outputs to the caller, whose image ends reach both again; the
// files are read back with tiffinfo.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The compression the report names, which the window asked.
    const std::string mode = Element(output.szReport, "compressionmode");
    EXPECT_EQ(mode == "group4" ? "CCITT Group 4" : mode == "jpeg" ? "JPEG" : "None", tiff.compression) << file;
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

// A batch into a folder that still holds the last batch's files: every
// page, the device's and the component's, comes out as a new file of its
// name, so that nothing written there before, nor anything a link left at
// the name leads to, is overwritten.
TEST_F(ScanBatch, ASecondBatchMakesNewFilesAndWritesThroughNoLink) {
  Open("simduplex");
  Cameras({DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4, true);
  SendConfiguration();
  auto batch = [this](std::set<std::string>* a_pfiles) {
    m_feeder->pfnScanBatch(1, m_images.c_str());
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
    const std::vector<Output> outputs = Drain();
    m_dev->ScanEnd();
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
    for (const Output& output : outputs)
      if (output.edevsts == DEV_STS_SUCCESS) a_pfiles->insert(Element(output.szReport, "imagefilename"));
  };
  std::set<std::string> first;
  batch(&first);
  const std::vector<std::string> pages = {m_images + "/sheet0001_front.tif", m_images + "/sheet0001_rear.tif"};
  ASSERT_EQ(2u, first.size());
  // What is left at each name before the second batch: the old file kept
  // under a second name too, or a link to a file elsewhere.
  struct Case {
    std::string name;
    bool blSymlink;
  };
  const std::vector<Case> cases = {{pages[0], false}, {*first.begin(), false}, {pages[1], true},
                                   {*first.rbegin(), true}};
  const std::string elsewhere = m_dir / "elsewhere";
  mkdir(elsewhere.c_str(), 0755);
  std::map<std::string, ino_t> kept;
  for (size_t i = 0; i < cases.size(); i++) {
    const std::string other = elsewhere + "/" + std::to_string(i);
    if (cases[i].blSymlink) {
      testsupport::WriteFileText(other, "not a page");
      ASSERT_EQ(0, unlink(cases[i].name.c_str())) << cases[i].name;
      ASSERT_EQ(0, symlink(other.c_str(), cases[i].name.c_str())) << cases[i].name;
    } else {
      ASSERT_EQ(0, link(cases[i].name.c_str(), other.c_str())) << cases[i].name;
      struct stat info;
      ASSERT_EQ(0, stat(other.c_str(), &info));
      kept[cases[i].name] = info.st_ino;
    }
  }
  std::set<std::string> second;
  batch(&second);
  EXPECT_EQ(first, second) << "the same sheet gives the same names";
  for (size_t i = 0; i < cases.size(); i++) {
    const std::string other = elsewhere + "/" + std::to_string(i);
    struct stat info;
    ASSERT_EQ(0, lstat(cases[i].name.c_str(), &info)) << cases[i].name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << cases[i].name << " is a file of its own again";
    if (cases[i].blSymlink)
      EXPECT_TRUE(testsupport::ReadFileText(other) == "not a page") << cases[i].name << " wrote through its link";
    else
      EXPECT_NE(kept[cases[i].name], info.st_ino) << cases[i].name;
    EXPECT_FALSE(TiffInfo(cases[i].name).width.empty()) << cases[i].name;
  }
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
