// Frame geometry: rotated frames against the physical area (checked against
// an independent reference over a grid of angles), the extent of a rotated
// frame, the page-size presets both ways and the user's page sizes.
#include <gtest/gtest.h>

#include <climits>

#include <fstream>
#include <sstream>

#include "db/db_cdbframe.h"
#include "os/os_coscfg.h"
#include "tests/db/test_dbroad_support.h"
#include "tests/support/support.h"

namespace {

using dbroad::kCameras;

class Frame : public dbroad::RoadTest {};

TEST_F(Frame, PresetOfAFrame) {
  struct Case {
    int x, y, w, h, angle;
    int iPreset;
  } cases[] = {
      {0, 0, 10200, 13200, 0, 2}, {0, 12, 10200, 13200, 0, 1}, {600, 0, 10200, 13200, 0, 2},
      {0, 0, 9912, 14028, 0, 18}, {0, 0, 14400, 31200, 0, 1},  {0, 0, 8004, 5748, 0, 74},
      {0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.iPreset, m_db->ConvertWindowSizeFromFrame(c.x, c.y, c.w, c.h)) << c.w << "x" << c.h << "+" << c.y;
}

TEST_F(Frame, FrameOfAPreset) {
  struct Case {
    int iPreset;
    bool blCentre;
    int iWidth, iHeight;
    EDBID edbidSide;
    int iExpected;
  } cases[] = {
      {2, true, 14400, 0, DB_ID_FRAMEXOFFSET, 2100}, {2, true, 10000, 0, DB_ID_FRAMEXOFFSET, -96},
      {2, false, 14400, 0, DB_ID_FRAMEXOFFSET, 0},   {1, true, 14400, 0, DB_ID_FRAMEXOFFSET, 0},
      {18, true, 10200, 0, DB_ID_FRAMEXOFFSET, 144}, {2, true, 0, 0, DB_ID_FRAMEWIDTH, 10200},
      {2, true, 0, 0, DB_ID_FRAMEHEIGHT, 13200},     {1, true, 777, 888, DB_ID_FRAMEWIDTH, 777},
      {1, true, 777, 888, DB_ID_FRAMEHEIGHT, 888},   {2, true, 14400, 0, DB_ID_FRAMEYOFFSET, 0},
      {85, true, 14400, 0, DB_ID_FRAMEWIDTH, 0},     {0, true, 14400, 0, DB_ID_FRAMEWIDTH, 0},
      {2, true, 14400, 0, DB_ID_IMAGESKEWANGLE, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.iExpected, m_db->Convert1200FromSupportedSizes(c.iPreset, c.blCentre, c.iWidth, c.iHeight, c.edbidSide))
        << c.iPreset << " side " << c.edbidSide;
  EXPECT_TRUE(Logged("bad a_edbidsupportedsizes...85"));
  EXPECT_TRUE(Logged("Unrecognized frame side...141"));
  EXPECT_EQ(200, CDbFrame::CvtLongFromEdbidXnativeResolution(1));
  EXPECT_EQ(300, CDbFrame::CvtLongFromEdbidXnativeResolution(2));
  EXPECT_EQ(600, CDbFrame::CvtLongFromEdbidXnativeResolution(3));
  EXPECT_EQ(1, CDbFrame::CvtLongFromEdbidXnativeResolution(4));
  EXPECT_TRUE(Logged("Unrecognized xnativeresolution...4"));
}

TEST_F(Frame, BordersAnglesAndExtent) {
  // Corner 1 exactly on the physical width is inside; one unit more is not.
  EXPECT_EQ(1, m_db->IsValidFrame(200, 0, 10000, 1000, 0, 1, 1, 10200, 14000));
  EXPECT_EQ(0, m_db->IsValidFrame(201, 0, 10000, 1000, 0, 1, 1, 10200, 14000));
  EXPECT_EQ(0, m_db->IsValidFrame(0, 0, 100, 100, 3600001, 1, 1, 10200, 14000));
  EXPECT_EQ(1, m_db->IsValidFrame(0, 0, 100, 100, 3600000, 1, 1, 10200, 14000));
  EXPECT_EQ(0, m_db->IsValidFrame(0, 0, 100, 100, 0, 101, 1, 10200, 14000));
  EXPECT_EQ(0, m_db->IsValidFrame(0, 0, 100, 100, 0, 1, 101, 10200, 14000));
  EXPECT_EQ(0, m_db->IsValidFrame(-1, 0, 100, 100, 0, 1, 1, 10200, 14000));
  // An angle of 0 gives the height unchecked.
  EXPECT_EQ(500, CDbFrame::GetMaxHeight(-5, -5, 100, 500, 0));
  EXPECT_EQ(0, CDbFrame::GetMaxHeight(-5, -5, 100, 500, 10));
}

// Offsets and lengths near the top of the int range: the corners lie far
// outside every scan area and the frame is refused, never wrapped round.
TEST_F(Frame, FramesNearTheEndOfTheIntRangeAreRefused) {
  const int kMax = INT_MAX;
  struct Case {
    int iX, iY, iWidth, iHeight, iAngle;
  } cases[] = {{kMax - 10, 0, 100, 100, 0},       {0, kMax - 10, 100, 100, 0},    {0, 0, kMax, kMax, 0},
               {kMax, kMax, kMax, kMax, 450000},  {kMax - 10, 0, 100, 100, -900000}, {0, 0, kMax, kMax, 1350000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.iX << " " << c.iY << " " << c.iWidth << " " << c.iHeight << " " << c.iAngle);
    EXPECT_EQ(0, m_db->IsValidFrame(c.iX, c.iY, c.iWidth, c.iHeight, c.iAngle, 1, 1, kMax, kMax - 1));
  }
  // The extent of a rotated frame that no int holds is no frame's.
  EXPECT_EQ(0, CDbFrame::GetMaxHeight(0, 0, kMax, kMax, 450000));
  EXPECT_EQ(0, CDbFrame::GetMaxHeight(kMax, kMax, kMax, kMax, 450000));
  // One that does is kept, even from an offset at the top of the range.
  EXPECT_EQ(kMax - 1, CDbFrame::GetMaxHeight(kMax, kMax, 1, kMax, 10));
}

// The validity and extent of rotated frames over a grid of angles and
// frames, against the reference script.
TEST_F(Frame, RotatedFramesAgreeWithTheReference) {
  std::ostringstream input;
  std::vector<std::vector<int>> frames;
  const int shapes[][4] = {{0, 0, 10200, 13200}, {1200, 600, 4800, 7200}, {5000, 6000, 100, 200},
                           {0, 3000, 14400, 1200}, {300, 300, 9600, 12000}};
  for (int angle = -3600000; angle <= 3600000; angle += 112500)
    for (const auto& shape : shapes) frames.push_back({shape[0], shape[1], shape[2], shape[3], angle, 1, 1, 14400, 20000});
  for (int angle = -60000; angle <= 60000; angle += 1777)
    for (const auto& shape : shapes) frames.push_back({shape[0], shape[1], shape[2], shape[3], angle, 1, 1, 10200, 14000});
  frames.push_back({0, 0, 100, 100, 3600001, 1, 1, 14400, 20000});
  for (const auto& f : frames) {
    for (int n : f) input << n << ' ';
    input << '\n';
  }
  std::string inputPath = m_dir / "frames.txt";
  {
    std::ofstream(inputPath) << input.str();
  }
  std::string output;
  std::string script = std::string(DRV_SOURCE_DIR) + "/tests/db/frame_reference.py";
  ASSERT_EQ(0, testsupport::RunProgram({"/bin/sh", "-c", "python3 \"$0\" < \"$1\"", script, inputPath}, &output));
  std::istringstream lines(output);
  int valid = 0, insideCount = 0;
  for (const auto& f : frames) {
    int expectedValid = -1, expectedHeight = -1;
    ASSERT_TRUE(lines >> expectedValid >> expectedHeight);
    valid = CDbFrame::IsValidFrame(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    EXPECT_EQ(expectedValid, valid) << f[0] << " " << f[1] << " " << f[2] << " " << f[3] << " angle " << f[4];
    EXPECT_EQ(expectedHeight, CDbFrame::GetMaxHeight(f[0], f[1], f[2], f[3], f[4])) << "angle " << f[4];
    insideCount += valid;
  }
  // The grid holds both kinds.
  EXPECT_GT(insideCount, 10);
  EXPECT_LT(insideCount, (int)frames.size() - 10);
}

TEST_F(Frame, UserSizesFromTheConfiguration) {
  const char* lines[] = {"Old-USER3 inches 1 0 1 0", "USER0 centimeters 21 0 29 70", "USER5 inches 1 2 3",
                         "Letter-USER3\tinches 8 50 11 0", "USER7 inches 99999999999 0 1 0"};
  for (unsigned int i = 0; i < sizeof lines / sizeof lines[0]; i++)
    ASSERT_EQ(OS_STS_SUCCESS, m_cfg->Set(OS_CFGSECTION_SUPPORTEDSIZES, OS_CFGTAG_N0 + i, lines[i]));
  m_db->ConvertLoadCustomSupportedSizes();
  DbSupportedSize user3 = CDbFrame::GetSupportedSize(78);
  EXPECT_EQ(10200, user3.iWidth);
  EXPECT_EQ(13200, user3.iHeight);
  DbSupportedSize user0 = CDbFrame::GetSupportedSize(75);
  EXPECT_EQ(9921, user0.iWidth);
  EXPECT_EQ(14031, user0.iHeight);
  // A line lacking a token, or a number that does not fit, sets nothing.
  EXPECT_EQ(0, CDbFrame::GetSupportedSize(80).iWidth);
  EXPECT_EQ(0, CDbFrame::GetSupportedSize(82).iWidth);
  // A letter frame still maps to the first matching row.
  EXPECT_EQ(2, m_db->ConvertWindowSizeFromFrame(0, 0, 10200, 13200));
  EXPECT_EQ(75, m_db->ConvertWindowSizeFromFrame(0, 0, 9921, 14031));
  EXPECT_EQ(14031, m_db->Convert1200FromSupportedSizes(75, false, 0, 0, DB_ID_FRAMEHEIGHT));
}

TEST_F(Frame, PresetOfTheCurrentFramesOfAllWindows) {
  for (EDBID id : {DB_ID_FRAMEYOFFSET, DB_ID_IMAGESKEWANGLE}) Range(id, kCameras, DB_ACCESS_READWRITE, -100, 14400, 1, 0);
  Range(DB_ID_FRAMEWIDTH, kCameras, DB_ACCESS_READWRITE, 0, 14400, 1, 10200);
  Range(DB_ID_FRAMEHEIGHT, kCameras, DB_ACCESS_READWRITE, 0, 31200, 1, 13200);
  for (int window = 1; window < DB_WINDOW_COUNT; window++)
    for (int bin : kCameras) {
      Put(window, DB_ID_FRAMEWIDTH, bin, 10200);
      Put(window, DB_ID_FRAMEHEIGHT, bin, 13200);
    }
  EXPECT_EQ(2, m_db->ConvertSupportedSizesFromCurrentFrame());
  Put(7, DB_ID_FRAMEHEIGHT, DB_BIN_COLOR_REAR, 16800);
  EXPECT_EQ(1, m_db->ConvertSupportedSizesFromCurrentFrame());
  Put(7, DB_ID_FRAMEHEIGHT, DB_BIN_COLOR_REAR, 13200);
  Put(3, DB_ID_IMAGESKEWANGLE, DB_BIN_BITONAL_REAR, 5);
  EXPECT_EQ(1, m_db->ConvertSupportedSizesFromCurrentFrame());
  Put(3, DB_ID_IMAGESKEWANGLE, DB_BIN_BITONAL_REAR, 0);
  Put(0, DB_ID_FRAMEYOFFSET, DB_BIN_BITONAL_FRONT, 12);
  EXPECT_EQ(1, m_db->ConvertSupportedSizesFromCurrentFrame());
  Put(0, DB_ID_FRAMEYOFFSET, DB_BIN_BITONAL_FRONT, 0);
  // Only the windows the model has count.
  CDbDatum::SetWindowCount(3);
  Put(7, DB_ID_FRAMEHEIGHT, DB_BIN_COLOR_REAR, 16800);
  EXPECT_EQ(2, m_db->ConvertSupportedSizesFromCurrentFrame());
}

}  // namespace
