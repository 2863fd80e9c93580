// The <set> and <setmany> commands over the duplex model: values copied
// across sides and image kinds, refusals, the transaction of a setmany,
// the enabled windows, regions and data files.
#include <gtest/gtest.h>

#include <string>

#include "tests/drv/test_drv_model_support.h"

using drvtest::Element;
using drvtest::Status;

namespace {

// Sends set and setmany commands as host text and checks the reply's status against the values the
// database then holds, camera bin by camera bin. SetValue builds the text of a set of one value,
// EnumOf and Resolution turn value names into the numbers the database stores, and Value reads a
// setting in a given bin. A success has to show in the expected bins, while a refusal has to leave
// the earlier values standing. Refusals come as two statuses, fail and badvalue, and the tests
// keep them apart. EdgeFillSetTest reuses the helpers on a model that offers edge fill.
class SetTest : public drvtest::ModelDispatchTest {
 protected:
  // The text in a_more goes in unescaped between the id and the value, so it has to be complete
  // elements, such as a camera type and a window type.
  std::string SetValue(EDBID a_edbid, const std::string& a_value, const std::string& a_more = "") {
    return Command("<set><id>" + HostName(a_edbid) + "</id>" + a_more + "<valuecurrent>" + a_value +
                   "</valuecurrent></set>");
  }
  int Resolution(const char* a_szName) { return EnumOf(DB_ID_XRESOLUTION, a_szName); }
};

TEST_F(SetTest, FrontRearAllWritesColourFrontAndCopiesItToTheOtherThree) {
  const std::string reply =
      SetValue(DB_ID_XRESOLUTION, "400_dpi", "<cameratype>frontrear</cameratype><windowtype>all</windowtype>");
  EXPECT_EQ("success", Status(reply));
  // Walks the four bins from bitonal front to colour rear, which relies on their numbers being
  // consecutive; the bin is printed so a failure names its camera.
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; ++bin)
    EXPECT_EQ(Resolution("400_dpi"), Value(DB_ID_XRESOLUTION, bin)) << bin;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

// With the sides alike, a value named for a rear camera is written to the
// front datum and the rear one follows it.
TEST_F(SetTest, ARearValueIsWrittenToTheFrontAndFollowedByTheRear) {
  // The expectation below holds while the sides are alike, so that state is asserted first and not
  // assumed.
  ASSERT_EQ(DB_ID_SIDESDIFFERENT_ENUM_FALSE, m_database->GetCurrentLongFromId(DB_ID_SIDESDIFFERENT));
  EXPECT_EQ("success", Status(SetValue(DB_ID_XRESOLUTION, "300_dpi",
                                       "<cameratype>rear</cameratype><windowtype>bitonal</windowtype>")));
  // The command named the rear camera, yet the front value has to change too.
  EXPECT_EQ(Resolution("300_dpi"), Value(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(Resolution("300_dpi"), Value(DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR));
}

// A model that offers edge fill, where the all-sides switch exists once a
// fill colour is chosen.
class EdgeFillSetTest : public SetTest {
 protected:
  std::string Inquiry() override {
    return "<enum><id>edgefill</id><value>none</value><value>white</value><value>black</value></enum>";
  }
};

// The old host name of the all-sides switch sets the setting of the new
// one, in both directions of its value.
TEST_F(EdgeFillSetTest, TheOldEdgeFillNameSetsTheSettingOfTheNewOne) {
  ASSERT_EQ("success", Status(SetValue(DB_ID_IMAGEEDGEFILL, "white")));
  ASSERT_EQ(EnumOf(DB_ID_IMAGEEDGEFILL, "white"), Value(DB_ID_IMAGEEDGEFILL, DB_BIN_BITONAL_FRONT));
  // Without this check, a switch that is not writable would show up below as a fault of the old
  // name.
  ASSERT_EQ(DB_ACCESS_READWRITE, m_database->GetAccessFromId(DB_ID_IMAGEEDGEFILLALLSIDES, DB_BIN_BITONAL_FRONT))
      << "the setting exists for the test";
  const int on = EnumOf(DB_ID_IMAGEEDGEFILLALLSIDES, "true"), off = EnumOf(DB_ID_IMAGEEDGEFILLALLSIDES, "false");
  const std::string old = Command("<set><id>edgefillallsize</id><valuecurrent>true</valuecurrent></set>");
  EXPECT_EQ("success", Status(old)) << old;
  EXPECT_EQ(on, Value(DB_ID_IMAGEEDGEFILLALLSIDES, DB_BIN_BITONAL_FRONT));
  EXPECT_EQ("success", Status(Command("<set><id>edgefillallsides</id><valuecurrent>false</valuecurrent></set>")));
  EXPECT_EQ(off, Value(DB_ID_IMAGEEDGEFILLALLSIDES, DB_BIN_BITONAL_FRONT));
  // The value was just set to false through the new name, so true here must come from this command
  // and cannot be left over from the first one.
  EXPECT_EQ("success", Status(Command("<set><id>edgefillallsize</id><valuecurrent>true</valuecurrent></set>")));
  EXPECT_EQ(on, Value(DB_ID_IMAGEEDGEFILLALLSIDES, DB_BIN_BITONAL_FRONT));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, old)) << old;
}

TEST_F(SetTest, RefusedSets) {
  // A set without an id, a list without a current value, and an id that is unknown or cannot be
  // set answer fail. An unknown value name, a range sent to a list setting and an empty list
  // answer badvalue.
  struct Case {
    std::string body;
    const char* szStatus;
  } cases[] = {
      {"<set><valuecurrent>1</valuecurrent></set>", "fail"},
      {"<set><id>" + HostName(DB_ID_XRESOLUTION) + "</id><enum><value>300_dpi</value></enum></set>", "fail"},
      {"<set><id>outputimagecount</id><valuecurrent>1</valuecurrent></set>", "fail"},
      {"<set><id>nosuchsetting</id><valuecurrent>1</valuecurrent></set>", "fail"},
      {"<set><id>" + HostName(DB_ID_XRESOLUTION) + "</id><valuecurrent>nosuchvalue</valuecurrent></set>", "badvalue"},
      {"<set><id>" + HostName(DB_ID_XRESOLUTION) + "</id><range><rangemin>1</rangemin></range></set>", "badvalue"},
      {"<set><id>" + HostName(DB_ID_XRESOLUTION) + "</id><enum/></set>", "badvalue"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.szStatus, Status(Command(c.body))) << c.body;
}

// A list narrowed to a value the model does not offer is refused, and the
// reply carries the setting as it stands.
TEST_F(SetTest, AnEnumerationListBeyondTheDefaultsIsBadvalueWithTheSettingsReport) {
  CDbDatum* resolution = m_database->Find(DB_ID_XRESOLUTION);
  ASSERT_TRUE(m_database->EnumHasDefaultItem(resolution, Resolution("300_dpi")));
  // Taking 300_dpi out of the default list leaves its name known but no longer offered, so the
  // refusal comes from the comparison with the defaults and not from the name lookup.
  m_database->EnumDeleteDefaultItem(resolution, Resolution("300_dpi"));
  const std::string reply = Command("<set><id>" + HostName(DB_ID_XRESOLUTION) +
                                    "</id><enum><value>200_dpi</value><value>300_dpi</value></enum>"
                                    "<valuecurrent>200_dpi</valuecurrent></set>");
  EXPECT_EQ("badvalue", Status(reply));
  EXPECT_EQ(HostName(DB_ID_XRESOLUTION), Element(Element(reply, "reportenum"), "id"));
  // The requested list held 200_dpi and 300_dpi only. That 100_dpi is still present shows the
  // current list was not narrowed, not even by the valid entry.
  EXPECT_TRUE(m_database->EnumHasCurrentItem(resolution, Resolution("100_dpi")));
}

TEST_F(SetTest, AFailingSetmanyPutsBackWhatItsFirstSetsChanged) {
  const int resolution = Value(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT);
  const int brightness = Value(DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT);
  CDbDatum* contrast = m_database->Find(DB_ID_CONTRAST);
  ASSERT_NE(nullptr, contrast);
  // Makes the third set of the transaction fail, after the two before it have had their turn.
  m_database->SetAccess(contrast, DB_ACCESS_READONLY);
  EOSSTS sts = OS_STS_SUCCESS;
  // Resolution and brightness come first with acceptable values, brightness as its present value
  // plus 1, and the read-only contrast comes last. The order matters: with contrast in front there
  // might be nothing to put back.
  const std::string reply = Command(
      "<setmany><set><id>" + HostName(DB_ID_XRESOLUTION) + "</id><valuecurrent>300_dpi</valuecurrent></set>" +
          "<set><id>" + HostName(DB_ID_BRIGHTNESS) + "</id><valuecurrent>" + std::to_string(brightness + 1) +
          "</valuecurrent></set><set><id>" + HostName(DB_ID_CONTRAST) + "</id><valuecurrent>1</valuecurrent></set>" +
          "</setmany>",
      &sts);
  // The whole setmany answers with one status, and it is badvalue, although a reset of a read-only
  // setting answers readonly.
  EXPECT_EQ("badvalue", Status(reply));
  EXPECT_EQ(resolution, Value(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(brightness, Value(DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT));
  // The failing path must also leave the host command state, or the database would still count as
  // being inside a command.
  EXPECT_EQ(0u, m_database->TestDbState(DB_STATE_HOSTCOMMAND));
}

TEST_F(SetTest, ASetmanyOfValuesAnswersTheChangesAndTheCroppingRegion) {
  // The paper source is set to the value just read from the model, so the second set is valid
  // without the test having to know a value name.
  const std::string reply =
      Command("<setmany><set><id>" + HostName(DB_ID_XRESOLUTION) + "</id><valuecurrent>300_dpi</valuecurrent></set>" +
              "<set><id>" + HostName(DB_ID_PAPERSOURCE) + "</id><valuecurrent>" +
              Element(Get(HostName(DB_ID_PAPERSOURCE)), "valuecurrent") + "</valuecurrent></set></setmany>");
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ(Resolution("300_dpi"), Value(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT));
  // The changed settings come before the region. A missing region would give npos, the largest
  // position, and still pass here; the id check on the next line catches that case.
  EXPECT_LT(reply.find("<reportenum>"), reply.find("<reportregion>"));
  EXPECT_EQ("imagecroppingregion", Element(Element(reply, "reportregion"), "id"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

TEST_F(SetTest, AWindowListBeyondTheModelsWindowsChangesNothing) {
  const int windows = m_database->GetWindowMax();
  // Windows are numbered from 0, so the number equal to the maximum is the first one beyond the
  // model: with a maximum of 1 it would be frontbitonal_01. The assertion keeps that number below
  // DB_WINDOW_COUNT.
  ASSERT_LT(windows, DB_WINDOW_COUNT);
  char beyond[32];
  snprintf(beyond, sizeof beyond, "frontbitonal_%02d", windows);
  // The colour front camera is watched because neither refused list names it; a list that was
  // applied would decide its state too, as the last part shows.
  const int enabled = Value(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT);
  EXPECT_EQ("fail", Status(Command(std::string("<set><id>windowenabledlist</id><list><value>frontbitonal_00</value>"
                                               "<value>") + beyond + "</value></list></set>")));
  EXPECT_EQ(enabled, Value(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT));
  // A list longer than its table is refused whole.
  std::string values;
  // The entries all repeat a window that exists, so it is their number, 1025, that gets the list
  // refused.
  for (int i = 0; i < 1025; ++i) values += "<value>frontbitonal_00</value>";
  EOSSTS sts = OS_STS_SUCCESS;
  EXPECT_EQ("badvalue", Status(Command("<set><id>windowenabledlist</id><list>" + values + "</list></set>", &sts)));
  EXPECT_EQ(OS_STS_FAIL, sts);
  EXPECT_EQ(enabled, Value(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT));
  // The colour front camera enabled alone.
  EXPECT_EQ("success",
            Status(Command("<set><id>windowenabledlist</id><list><value>frontcolor_00</value></list></set>")));
  EXPECT_EQ(DB_ID_CAMERAENABLE_ENUM_TRUE, Value(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT));
  // The list replaces the enabled set and does not add to it: the bitonal camera is switched off
  // because it is not named.
  EXPECT_EQ(DB_ID_CAMERAENABLE_ENUM_FALSE, Value(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT));
}

TEST_F(SetTest, AFrameOutsideItsRangeIsRefusedAndTheBarcodeRegionIsNotChecked) {
  CDbDatum* width = m_database->Find(DB_ID_FRAMEWIDTH);
  ASSERT_NE(nullptr, width);
  // Lies 1200 above the largest width allowed at present, so the value is out of range whatever
  // the model's limits are.
  const std::string tooWide = std::to_string(m_database->RangeGetCurrentMax(width) + 1200);
  // Writes a complete region with the width as its one varying measure, so a different answer for
  // the same id comes from the width.
  auto region = [](const std::string& a_id, const std::string& a_width) {
    return "<set><id>" + a_id + "</id><region><imageoffsetx>0</imageoffsetx><imageoffsety>0</imageoffsety>" +
           "<imagewidth>" + a_width + "</imagewidth><imageheight>1200</imageheight>" +
           "<imageskewangle>0</imageskewangle></region></set>";
  };
  EXPECT_EQ("badvalue", Status(Command(region("imagecroppingregion", tooWide))));
  std::string reply = Command(region("imagecroppingregion", "2400"));
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ(2400, m_database->GetCurrentLongFromId(DB_ID_FRAMEWIDTH));
  reply = Command(region("barcodesearchregion", "2400"));
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ("barcodesearchregion", Element(Element(reply, "reportregion"), "id"));
  // The barcode region is kept in a width setting of its own, apart from the frame width checked
  // above.
  EXPECT_EQ(2400, m_database->GetCurrentLongFromId(DB_ID_BARCODESEARCHREGIONWIDTH));
  // This region gives a width of 1 and leaves out the offsets, the height and the skew angle, and
  // it is refused.
  EXPECT_EQ("badvalue", Status(Command("<set><id>imagecroppingregion</id><region><imagewidth>1</imagewidth>"
                                       "</region></set>")));
}

// The host's override document is read and left where it is.
TEST_F(SetTest, AnOverrideFileIsReadAndNotDeleted) {
  const std::string path = m_dir / "override.xml";
  testsupport::WriteFileText(path, "<override/>");
  // The size of 11 is the exact length of the text written above, and the offset 0 starts at its
  // first character.
  const std::string reply = Command("<set><id>customoverride</id><datafile><filename>" + path +
                                    "</filename><datasize>11</datasize><dataoffset>0</dataoffset></datafile></set>");
  EXPECT_EQ("fail", Status(reply));
  // The set has failed, and the file must still be there: it belongs to the host, so neither
  // outcome entitles the driver to remove it.
  EXPECT_TRUE(testsupport::FileExists(path));
  // An empty file name answers badvalue, in contrast to the fail given for a file that was named
  // and present.
  EXPECT_EQ("badvalue", Status(Command("<set><id>profileall</id><datafile><filename></filename><datasize>1</datasize>"
                                       "<dataoffset>0</dataoffset></datafile></set>")));
}

}  // namespace
