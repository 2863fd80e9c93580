// The model-load pass on the simulated models, and the sheet-height limits
// of frames and page-size presets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "db/db_cdbmakexml.h"
#include "os/os_cosxmltask.h"

#include "tests/db/test_dbroad_support.h"
#include "tests/db/test_dbscenario_support.h"

namespace {

using dbroad::kCameras;
using dbroad::kMachine;
using dbscenario::g_journal;

class ModelLoad : public dbscenario::Runner {};

// The window's own default rule runs first, then every other setting in
// table order, then the access pass; each setting's fresh value becomes
// what the profile holds, and the height adjustment is kept within the
// model's sheet heights.
TEST_F(ModelLoad, BothSimulatedModels) {
  struct Case {
    const char* szModel;
    int iAdjustDefault;
    int iExpected;
  } cases[] = {{"simsimplex", 50000, 16800}, {"simduplex", 50000, 40800}, {"simduplex", 100, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.szModel) + " " + std::to_string(c.iAdjustDefault));
    Build({c.szModel, ""});
    ASSERT_FALSE(HasFatalFailure());
    PutRule({DB_ID_WINDOW, DB_BIN_MACHINE, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0});
    PutRule({DB_ID_ADFACTIVEFEED, DB_BIN_MACHINE, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0});
    Give({DB_ID_WINDOW, {DB_BIN_MACHINE}, DB_ACCESS_READWRITE, {0, 1, 2}, 0, nullptr});
    Give({DB_ID_ADFACTIVEFEED, {DB_BIN_MACHINE}, DB_ACCESS_READWRITE, {1, 2}, 2, nullptr});
    Give({DB_ID_PHYSICALHEIGHTADJUST, {DB_BIN_MACHINE}, DB_ACCESS_READWRITE, {1, 60000, 1}, c.iAdjustDefault, nullptr});
    Give({DB_ID_BRIGHTNESS, {DB_BIN_BITONAL_FRONT}, DB_ACCESS_READWRITE, {0, 100, 1}, 40, nullptr});
    CDbDatum* brightness = CDbDatum::DbDatumFind(0, DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT);
    brightness->SetProfileLong(7);
    m_database->NotifySet(DB_NOTIFY_PROFILES, brightness);
    g_journal.clear();
    m_database->FixDefaultAll();
    ASSERT_GE(g_journal.size(), 4u);
    EXPECT_EQ("default 309/1 modified=0", g_journal[0]);
    EXPECT_EQ("default 3/1 modified=0", g_journal[1]);
    EXPECT_EQ("access 3/1 modified=0", g_journal[g_journal.size() - 2]);
    EXPECT_EQ("access 309/1 modified=0", g_journal.back());
    CDbDatum* adjust = CDbDatum::DbDatumFind(0, DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE);
    EXPECT_EQ(c.iExpected, adjust->GetDefaultLong());
    EXPECT_EQ(c.iExpected, adjust->GetCurrentLongNoCallback());
    EXPECT_EQ(c.iExpected, adjust->GetProfileLong());
    EXPECT_EQ(40, brightness->GetProfileLong());
    EXPECT_EQ(nullptr, m_database->NotifyGetFirst(DB_NOTIFY_PROFILES));
    // No profile can be laid over the defaults yet: logged, and the pass
    // went on to its end.
    EXPECT_TRUE(Logged("db>>> fixdefaultall had an error..."));
    m_database.reset();
  }
}

// Every task of the device configuration a freshly loaded simulated model
// sends is well-formed, and the series reaches the windows.
struct SentTasks {
  std::vector<std::string> texts;
  static EOSSTS Send(void* a_pv) {
    static_cast<SentTasks*>(a_pv)->texts.push_back(CDbDatum::GetDbMakeXml()->GetXmlTask()->GetTaskBuffer());
    return OS_STS_SUCCESS;
  }
};

TEST_F(ModelLoad, TheDeviceConfigurationOfBothSimulatedModelsIsWellFormed) {
  for (const char* model : {"simsimplex", "simduplex"}) {
    SCOPED_TRACE(model);
    Build({model, ""});
    ASSERT_FALSE(HasFatalFailure());
    m_database->FixDefaultAll();
    // No profile lies over the defaults yet: the bitonal front camera is
    // switched on as a profile would.
    Give({DB_ID_CAMERAENABLE, {DB_BIN_BITONAL_FRONT}, DB_ACCESS_READWRITE, {1, 2}, 2, nullptr});
    SentTasks sent;
    ASSERT_EQ(DB_STS_SUCCESS, m_database->MakeXmlAll(SentTasks::Send, SentTasks::Send, &sent));
    std::string all;
    for (const std::string& text : sent.texts) {
      EXPECT_EQ(0, dbtest::XmlLint(m_dir / "task.xml", text)) << text;
      all += text;
    }
    EXPECT_NE(std::string::npos, all.find("<setconfig>")) << all;
    EXPECT_NE(std::string::npos, all.find("<windowadd>")) << all;
    m_database.reset();
  }
}

class SheetHeight : public dbroad::RoadTest {
 protected:
  void Rebuild() override {
    RoadTest::Rebuild();
    m_db->ConfigRangeSetMax("sheetheight", 14000, DB_CONFIG_TARGET_SCANNER);
    for (EDBID id : {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT})
      Range(id, kCameras, DB_ACCESS_READWRITE, 0, 40000, 1, 0);
    Range(DB_ID_IMAGESKEWANGLE, kCameras, DB_ACCESS_READWRITE, -3600000, 3600000, 1, 0);
  }
  CDbRange* Frame(EDBID a_edbid) { return RangeAt(a_edbid, DB_BIN_BITONAL_FRONT); }
};

TEST_F(SheetHeight, RangesAndFramesKeptWithinTheSheet) {
  // Without the height adjustment the model's maximum is the limit.
  Range(DB_ID_BRIGHTNESS, kCameras, DB_ACCESS_READWRITE, 0, 40000, 1, 20000);
  CDbRange* plain = RangeAt(DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT);
  m_db->FixRangeFromPhysicalHeightAdjust(plain, false);
  EXPECT_EQ(14000, plain->GetMax());
  EXPECT_EQ(14000, plain->GetCurrentLongNoCallback());
  // With it, its current value.
  Range(DB_ID_PHYSICALHEIGHTADJUST, kMachine, DB_ACCESS_READWRITE, 600, 40000, 1, 12000);
  m_db->FixRangeFromPhysicalHeightAdjust(plain, false);
  EXPECT_EQ(12000, plain->GetMax());
  // Lower only: a sheet longer than the range leaves it alone.
  Put(0, DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE, 13000);
  m_db->FixRangeFromPhysicalHeightAdjust(plain, true);
  EXPECT_EQ(12000, plain->GetMax());
  // While a profile loads, the model's maximum.
  m_db->SetDbState(DB_STATE_PROFILELOAD);
  m_db->FixRangeFromPhysicalHeightAdjust(plain, false);
  m_db->ClearDbState(DB_STATE_PROFILELOAD);
  EXPECT_EQ(14000, plain->GetMax());

  Put(0, DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE, 12000);
  // An unrotated frame from the top, taller than the sheet: the sheet's height.
  Put(0, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, 1000);
  Put(0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT, 13000);
  m_db->FixRangeFromPhysicalHeightAdjust(Frame(DB_ID_FRAMEHEIGHT), false);
  EXPECT_EQ(12000, Frame(DB_ID_FRAMEHEIGHT)->GetCurrentLongNoCallback());
  // Rotated by 10 degrees: reduced by exactly the overhang of its corner.
  Put(0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT, 13000);
  Put(0, DB_ID_IMAGESKEWANGLE, DB_BIN_BITONAL_FRONT, 100000);
  double r = 10.0 * M_PI / 180.0;
  int extent = (int)std::trunc(std::cos(r) * 13000 + std::sin(r) * 1000);
  m_db->FixRangeFromPhysicalHeightAdjust(Frame(DB_ID_FRAMEHEIGHT), false);
  EXPECT_EQ(13000 - (extent - 12000), Frame(DB_ID_FRAMEHEIGHT)->GetCurrentLongNoCallback());
  // The y offset moves up so that the frame ends at the sheet's end.
  Put(0, DB_ID_IMAGESKEWANGLE, DB_BIN_BITONAL_FRONT, 0);
  Put(0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT, 5000);
  Put(0, DB_ID_FRAMEYOFFSET, DB_BIN_BITONAL_FRONT, 9000);
  m_db->FixRangeFromPhysicalHeightAdjust(Frame(DB_ID_FRAMEYOFFSET), false);
  EXPECT_EQ(7000, Frame(DB_ID_FRAMEYOFFSET)->GetCurrentLongNoCallback());
  m_db->FixRangeFromPhysicalHeightAdjust(nullptr, false);
  EXPECT_TRUE(Logged("a_hdbdatum is NULL"));
}

TEST_F(SheetHeight, PresetsThatFitTheSheetAndTheHeightTheWindowsNeed) {
  Enum(DB_ID_SUPPORTEDSIZES, kMachine, DB_ACCESS_READWRITE, {3, 1, 2, 18, 5}, 3);
  Range(DB_ID_PHYSICALHEIGHTADJUST, kMachine, DB_ACCESS_READWRITE, 600, 40000, 1, 14028);
  CDbEnum* presets = EnumAt(DB_ID_SUPPORTEDSIZES, DB_BIN_MACHINE);
  m_db->FixImagePresetFromPhysicalHeightAdjust(presets);
  // Legal (16800) and ledger (20400) are too long; none always stays.
  EXPECT_EQ((std::vector<int>{1, 2, 18}), Items(presets, false));
  EXPECT_EQ(1, presets->GetCurrentLongNoCallback());
  Put(0, DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE, 600);
  m_db->FixImagePresetFromPhysicalHeightAdjust(presets);
  EXPECT_EQ((std::vector<int>{1}), Items(presets, false));

  // The windows' frame bottoms, over the crop boxes the user defines.
  Enum(DB_ID_CAMERAENABLE, kCameras, DB_ACCESS_READWRITE, {1, 2}, 1);
  Enum(DB_ID_CROPPINGMODE, kCameras, DB_ACCESS_READWRITE, {1, 2}, 2);
  Put(0, DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT, 2);
  Put(0, DB_ID_FRAMEYOFFSET, DB_BIN_BITONAL_FRONT, 100);
  Put(0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT, 5000);
  Put(4, DB_ID_FRAMEYOFFSET, DB_BIN_BITONAL_FRONT, 600);
  Put(4, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT, 9000);
  Put(4, DB_ID_FRAMEHEIGHT, DB_BIN_COLOR_FRONT, 30000);
  EXPECT_EQ(9600, m_db->GetHeightMax(At(0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT)));
  EXPECT_EQ(9600, m_db->GetHeightMax(At(0, DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT)));
  EXPECT_EQ(0, m_db->GetHeightMax(At(0, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT)));
  Put(0, DB_ID_SUPPORTEDSIZES, DB_BIN_MACHINE, 3);
  EXPECT_EQ(16800, m_db->GetHeightMax(presets));
  Enum(DB_ID_WINDOWSIZE, kCameras, DB_ACCESS_READWRITE, {1, 2, 3}, 2);
  Put(2, DB_ID_WINDOWSIZE, DB_BIN_BITONAL_FRONT, 3);
  EXPECT_EQ(16800, m_db->GetHeightMax(At(0, DB_ID_WINDOWSIZE, DB_BIN_BITONAL_FRONT)));
  // No defined crop box: nothing needed.
  Put(0, DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT, 1);
  EXPECT_EQ(0, m_db->GetHeightMax(presets));
}

// A dropout rule double that records whether the language change is seen.
class EcdoRule : public CDbEnum {
 public:
  EcdoRule() : CDbEnum(false) {}
  EOSSTS FixCurrent() override {
    CDbDatum* language = CDbDatum::DbDatumFind(0, DB_ID_LANGUAGE, DB_BIN_MACHINE);
    if (language && language->WasModified()) iReloads++;
    return OS_STS_SUCCESS;
  }
  int iReloads = 0;
};

TEST_F(SheetHeight, ReloadOfTheDropoutListsRunsAsAfterALanguageChange) {
  Enum(DB_ID_LANGUAGE, kMachine, DB_ACCESS_READWRITE, {1, 2}, 1);
  std::vector<EcdoRule*> rules;
  for (int bin : {DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_REAR}) {
    CDbDatum*& cell = Cell(DB_ID_ECDO, bin);
    delete cell;
    cell = nullptr;
    EcdoRule* rule = new EcdoRule;
    rule->InitEnumLong(DB_ID_ECDO, (EDBBIN)bin, DB_ACCESS_READWRITE, 0, 1, 1);
    rule->InitCDbDatum(DB_ID_ECDO, (EDBBIN)bin, rule);
    m_datums.push_back(rule);
    rules.push_back(rule);
  }
  EXPECT_EQ(DB_STS_SUCCESS, m_db->ReloadEcdo());
  EXPECT_EQ(1, rules[0]->iReloads);
  EXPECT_EQ(1, rules[1]->iReloads);
  EXPECT_EQ(nullptr, CDbDatum::GetModified());
  // Without language support nothing runs.
  At(0, DB_ID_LANGUAGE, DB_BIN_MACHINE)->SetAccess(DB_ACCESS_UNDEFINED);
  m_db->ReloadEcdo();
  EXPECT_EQ(1, rules[0]->iReloads);
}

}  // namespace
