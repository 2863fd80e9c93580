// The value road and the settings by identifier: what a set skips, how it
// validates, stores and runs the rule pass, its forced and access-ignoring
// forms, and the lookups that pick the object that applies now.
#include <gtest/gtest.h>

#include <cstring>

#include "db/db_cdbnotify.h"
#include "os/os_coscfg.h"
#include "tests/db/test_dbroad_support.h"

namespace {

using dbroad::kCameras;
using dbroad::kMachine;

// The database takes its callbacks as plain functions, so their counts live at file level, where a
// fixture member could not be reached. Rebuild sets both back to zero.
int g_iSetCallbacks = 0;
int g_iGetCallbacks = 0;
EOSSTS CountSet(void*) {
  g_iSetCallbacks++;
  return OS_STS_SUCCESS;
}
// A device that reports 7 whenever it is asked.
EOSSTS DeviceSays7(void* a_pvInfo) {
  g_iGetCallbacks++;
  // The callback's argument is a DbCallbackInfo whose pdbdatum is the setting being read. The
  // reported value is written into that object, where the database finds it after the callback
  // returns.
  static_cast<DbCallbackInfo*>(a_pvInfo)->pdbdatum->CopyCurrentLong(7);
  return OS_STS_SUCCESS;
}

// Adds a pass counter to the road fixture: a counting range under DB_ID_THRESHOLD that the tests
// do not set themselves. Its count therefore tells a full rule pass from a run of just the stored
// setting's own rule.
class ValueRoad : public dbroad::RoadTest {
 protected:
  void Rebuild() override {
    // The base rebuild comes first, because the counting range has to go into the table of the new
    // database. The range of an earlier build belongs to that build, so m_pass must be fetched
    // again each time.
    RoadTest::Rebuild();
    g_iSetCallbacks = 0;
    g_iGetCallbacks = 0;
    m_pass = AddRange(DB_ID_THRESHOLD, 0x8);
  }
  // Every rule pass visits the counting rule once.
  int Passes() const { return m_pass->iFixCurrent; }
  // Not owned here: the object is in m_datums and is deleted with the rest. Passes dereferences
  // it, so a Rebuild must have run before the first count is read.
  dbobjtest::CountingRange* m_pass = nullptr;
};

// An unchanged value ends the set unless the caller forces it, the
// configuration asks every set to store, or the setting is a selection
// list; a stored value runs the set callback and one pass (only the
// setting's own rule when forced).
TEST_F(ValueRoad, SkipOfAnUnchangedValue) {
  // Each row starts from the value 2, so 2 is the unchanged set and 3 the changed one. The last
  // three numbers are the expected set callbacks, full passes and runs of the setting's own rule.
  // A full pass visits that rule too, which is why "changed" expects 1 for both, while "changed
  // forced" expects 0 passes and 1 own run.
  struct Case {
    const char* szName;
    bool blSetAlwaysStores, blSelectionList, blForce;
    int iValue;
    int iSetCallbacks, iPasses, iOwnRule;
  } cases[] = {
      {"unchanged", false, false, false, 2, 0, 0, 0},
      {"changed", false, false, false, 3, 1, 1, 1},
      {"unchanged forced", false, false, true, 2, 0, 0, 1},
      {"changed forced", false, false, true, 3, 1, 0, 1},
      {"unchanged selection list", false, true, false, 2, 0, 1, 1},
      {"unchanged, configuration stores always", true, false, false, 2, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    // Tag 1022 of section 1001 makes every set store. It is written before Rebuild so that the new
    // database is made with it. The replaced configuration stays in m_cfg for later rows, and a
    // second call would append the tag names again, so this row comes last and is the one row of
    // its kind.
    if (c.blSetAlwaysStores) {
      MakeDriverConfiguration();
      ASSERT_EQ(OS_STS_SUCCESS, m_cfg->Set(1001, 1022, "1"));
    }
    Rebuild();
    ASSERT_EQ(c.blSetAlwaysStores, m_db->GetSetAlwaysStores());
    // The setting under test is a rule double that counts its own rule.
    dbobjtest::CountingRange* own = AddRange(DB_ID_BRIGHTNESS, 0x4);
    own->SetCurrent(2, 0, 10, 1);
    own->CopyCurrentLong(2);
    own->RegisterCallback(DB_CALLBACK_SETLONG, CountSet, nullptr);
    CDbDatum* datum = own;
    // The selection list is a plain enumeration and takes the place of the range as the setting
    // under test. It also gets the set callback, so that the expected 0 means that nothing was
    // stored and not that nobody was listening.
    if (c.blSelectionList) {
      Enum(DB_ID_PAPERSOURCE, kMachine, DB_ACCESS_READWRITE, {1, 2, 3}, 2);
      datum = At(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE);
      static_cast<CDbEnum*>(datum)->SetSelectionList(true);
      datum->RegisterCallback(DB_CALLBACK_SETLONG, CountSet, nullptr);
    }
    // All rows succeed, also those that store nothing: an unchanged value is no error.
    EXPECT_EQ(DB_STS_SUCCESS, m_db->SetCurrentLong(datum, c.iValue, c.blForce));
    EXPECT_EQ(c.iValue, datum->GetCurrentLongNoCallback());
    EXPECT_EQ(c.iSetCallbacks, g_iSetCallbacks);
    EXPECT_EQ(c.iPasses, Passes());
    // In the selection list row the range is a bystander that the full pass merely visits, so its
    // count says nothing about the setting that was set.
    if (!c.blSelectionList) {
      EXPECT_EQ(c.iOwnRule, own->iFixCurrent);
    }
    g_iSetCallbacks = 0;
  }
}

TEST_F(ValueRoad, TimeoutsAreSnappedIntoTheirRangeOthersAreRefused) {
  // The numbers are minimum, maximum, step and starting value. The two timeouts are snapped, the
  // volume is an ordinary range, and the batch count is read-only.
  Range(DB_ID_POWEROFFTIMEOUT, kMachine, DB_ACCESS_READWRITE, 5, 60, 1, 15);
  Range(DB_ID_ENERGYSTAR, kMachine, DB_ACCESS_READWRITE, 5, 60, 5, 15);
  Range(DB_ID_ALARMVOLUME, kMachine, DB_ACCESS_READWRITE, 0, 10, 1, 5);
  Range(DB_ID_BATCHCOUNT, kMachine, DB_ACCESS_READONLY, 5, 60, 1, 15);
  // The rows share one database, so iPasses is a running total. A snapped value is stored and gets
  // its pass although the caller is told BADVALUE: 240 becomes 60 and 1 becomes 5. Snapping looks
  // at the bounds and not at the step, so 7 is kept in a range of 5 to 60 by 5, still with
  // BADVALUE. The refused 11 and the read-only 20 leave value and total as they were.
  struct Case {
    EDBID edbid;
    int iValue;
    EDBSTS edbsts;
    int iStored;
    int iPasses;
  } cases[] = {
      {DB_ID_POWEROFFTIMEOUT, 240, DB_STS_BADVALUE, 60, 1}, {DB_ID_POWEROFFTIMEOUT, 1, DB_STS_BADVALUE, 5, 2},
      {DB_ID_ENERGYSTAR, 7, DB_STS_BADVALUE, 7, 3},         {DB_ID_ENERGYSTAR, 400, DB_STS_BADVALUE, 60, 4},
      {DB_ID_ENERGYSTAR, 30, DB_STS_SUCCESS, 30, 5},        {DB_ID_ALARMVOLUME, 11, DB_STS_BADVALUE, 5, 5},
      {DB_ID_BATCHCOUNT, 20, DB_STS_NOTAVAILABLE, 15, 5},
  };
  for (const Case& c : cases) {
    CDbDatum* datum = At(0, c.edbid, DB_BIN_MACHINE);
    EXPECT_EQ(c.edbsts, m_db->SetCurrentLong(datum, c.iValue, false)) << c.edbid << " " << c.iValue;
    EXPECT_EQ(c.iStored, datum->GetCurrentLongNoCallback()) << c.edbid << " " << c.iValue;
    EXPECT_EQ(c.iPasses, Passes()) << c.edbid << " " << c.iValue;
  }
  EXPECT_TRUE(Logged("Snapped Range value down to Maximum: 60..."));
  EXPECT_TRUE(Logged("Snapped Range value up to Minimum: 5..."));
}

// A timeout the user may not change now keeps its value, however far out
// of range the proposed one is.
TEST_F(ValueRoad, ReadOnlyTimeoutIsNotSnapped) {
  Range(DB_ID_POWEROFFTIMEOUT, kMachine, DB_ACCESS_READONLY, 5, 60, 1, 15);
  CDbDatum* datum = At(0, DB_ID_POWEROFFTIMEOUT, DB_BIN_MACHINE);
  // Access is decided before snapping; in the other order 240 would have been stored as 60. The
  // untouched pass count shows that nothing was stored on the way.
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->SetCurrentLong(datum, 240, false));
  EXPECT_EQ(15, datum->GetCurrentLongNoCallback());
  EXPECT_EQ(0, Passes());
}

TEST_F(ValueRoad, ReadOnlyRefusedUnlessForcedOrAccessIgnored) {
  Enum(DB_ID_XRESOLUTION, kCameras, DB_ACCESS_READONLY, {100, 200, 300}, 100);
  CDbDatum* datum = At(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT);
  datum->RegisterCallback(DB_CALLBACK_SETLONG, CountSet, nullptr);
  // The plain set is the baseline for the two calls below: the same status, but nothing stored and
  // no pass.
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->SetCurrentLong(datum, 200, false));
  EXPECT_EQ(100, datum->GetCurrentLongNoCallback());
  EXPECT_EQ(0, Passes());
  // NOTAVAILABLE here does not mean that the value was dropped. The forced and the access-ignoring
  // set both store, run a full pass and still report that the setting is not modifiable, so a
  // caller cannot tell from the status alone whether the value changed.
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->ForceCurrentLong(datum, 200));
  EXPECT_EQ(200, datum->GetCurrentLongNoCallback());
  EXPECT_EQ(1, Passes());
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->SetCurrentLongIgnoreAccess(datum, 300));
  EXPECT_EQ(300, datum->GetCurrentLongNoCallback());
  EXPECT_EQ(2, Passes());
  // A value outside the list is refused by both once it is modifiable.
  datum->SetAccess(DB_ACCESS_READWRITE);
  EXPECT_EQ(DB_STS_BADVALUE, m_db->ForceCurrentLong(datum, 400));
  EXPECT_EQ(DB_STS_BADVALUE, m_db->SetCurrentLongIgnoreAccess(datum, 400));
  EXPECT_EQ(300, datum->GetCurrentLongNoCallback());
  // The two callbacks are those of the stored 200 and 300; the refused 400 reached the callback
  // from neither call.
  EXPECT_EQ(2, g_iSetCallbacks);
  datum->SetAccess(DB_ACCESS_READONLY);
  // The device's unchanged value: nothing stored or marked, still a pass.
  m_db->NotifyResetAll();
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->ForceCurrentLong(datum, 300));
  EXPECT_EQ(2, g_iSetCallbacks);
  // The marks were reset just before, so a value mark found here could come only from the forced
  // set of the unchanged 300.
  EXPECT_EQ(nullptr, m_db->NotifyGetFirst(DB_NOTIFY_VALUE));
  EXPECT_EQ(3, Passes());
  // Unchanged and ignoring access: skipped outside host commands.
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetCurrentLongIgnoreAccess(datum, 300));
  // The skip comes before the access check, which is why the call above reports success on a
  // read-only setting.
  EXPECT_EQ(3, Passes());
  // During a host command the same unchanged 300 is no longer skipped: it is stored again, which
  // raises the callbacks from 2 to 3 and the passes from 3 to 4, and the read-only access shows in
  // the status once more.
  m_db->SetDbState(DB_STATE_HOSTCOMMAND);
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->SetCurrentLongIgnoreAccess(datum, 300));
  m_db->ClearDbState(DB_STATE_HOSTCOMMAND);
  EXPECT_EQ(3, g_iSetCallbacks);
  EXPECT_EQ(4, Passes());
}

// The forced set (the language of a session begin) stores a value the
// setting may not take now, says so, and runs only the setting's own rule.
TEST_F(ValueRoad, ForcedSetStoresANotModifiableValueAndRunsOnlyItsOwnRule) {
  dbobjtest::CountingRange* own = AddRange(DB_ID_BRIGHTNESS, 0x4, DB_ACCESS_READONLY);
  own->SetCurrent(2, 0, 10, 1);
  own->CopyCurrentLong(2);
  own->RegisterCallback(DB_CALLBACK_SETLONG, CountSet, nullptr);
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->SetCurrentLong(own, 3, true));
  EXPECT_EQ(3, own->GetCurrentLongNoCallback());
  EXPECT_EQ(1, g_iSetCallbacks);
  EXPECT_EQ(1, own->iFixCurrent);
  // The full pass is left out, so the counting rule on the other setting sees nothing, while the
  // setting's own rule has run once.
  EXPECT_EQ(0, Passes());
  // Without force nothing is stored.
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->SetCurrentLong(own, 4, false));
  EXPECT_EQ(3, own->GetCurrentLongNoCallback());
  EXPECT_EQ(1, own->iFixCurrent);
  // A modifiable setting still refuses, forced or not, a value outside its
  // range.
  own->SetAccess(DB_ACCESS_READWRITE);
  // The range is 0 to 10, so 11 is the first value above it. Force overrides a missing permission,
  // not the limits of a modifiable setting.
  EXPECT_EQ(DB_STS_BADVALUE, m_db->SetCurrentLong(own, 11, true));
  EXPECT_EQ(3, own->GetCurrentLongNoCallback());
}

TEST_F(ValueRoad, WindowProxiesValidateOnTheirWindowZeroObject) {
  // Widths run from 1200 to 14400 in steps of 12. 2400 fits, being 1200 plus 100 steps; 2401 falls
  // between two steps and 20000 lies above the maximum.
  Range(DB_ID_FRAMEWIDTH, kCameras, DB_ACCESS_READWRITE, 1200, 14400, 12, 10200);
  CDbDatum* proxy = At(3, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR);
  ASSERT_EQ(3, proxy->GetWindow());
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetCurrentLong(proxy, 2400, false));
  EXPECT_EQ(2400, proxy->GetCurrentLongNoCallback());
  // The proxy borrows the limits of window 0 but keeps a value of its own, so the set on window 3
  // leaves window 0 at its 10200.
  EXPECT_EQ(10200, Value(0, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR));
  EXPECT_EQ(DB_STS_BADVALUE, m_db->SetCurrentLong(proxy, 2401, false));
  EXPECT_EQ(DB_STS_BADVALUE, m_db->SetCurrentLong(proxy, 20000, false));
  EXPECT_EQ(2400, proxy->GetCurrentLongNoCallback());
}

TEST_F(ValueRoad, GetCallbackRefreshesExceptDuringThePass) {
  Range(DB_ID_ALARMVOLUME, kMachine, DB_ACCESS_READWRITE, 0, 10, 1, 5);
  CDbDatum* datum = At(0, DB_ID_ALARMVOLUME, DB_BIN_MACHINE);
  datum->RegisterCallback(DB_CALLBACK_GETLONG, DeviceSays7, nullptr);
  // The stored value is still 5; the 7 comes from the callback, which runs before the value is
  // returned.
  EXPECT_EQ(7, m_db->GetCurrentLong(datum));
  EXPECT_EQ(1, g_iGetCallbacks);
  // The device already holds 7: an unchanged value after the refresh.
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetCurrentLong(datum, 7, false));
  EXPECT_EQ(0, Passes());
  m_db->SetDbState(DB_STATE_FIXCURRENTALL);
  // The 3 differs from what the device reports, so reading 3 back proves that the callback was not
  // asked while the pass state was set.
  datum->CopyCurrentLong(3);
  EXPECT_EQ(3, m_db->GetCurrentLong(datum));
  m_db->ClearDbState(DB_STATE_FIXCURRENTALL);
  // One call came from the first read and the other from the set of 7, which refreshes the value
  // before comparing. Without that refresh, 7 would have been compared with an outdated value.
  EXPECT_EQ(2, g_iGetCallbacks);
  EXPECT_EQ(0, m_db->GetCurrentLong(nullptr));
  EXPECT_EQ(DB_STS_FAIL, m_db->SetCurrentLong(nullptr, 1, false));
  EXPECT_EQ(6, (int)m_db->SetCurrentLong(At(0, DB_ID_SERIALNUMBER, DB_BIN_MACHINE), 1, false));
}

TEST_F(ValueRoad, SetWindowValidatesOnTheWindowSetting) {
  // Taking 7 out of the current list makes it a refused window, so the test shows that SetWindow
  // goes by the list of the window setting.
  EnumAt(DB_ID_WINDOW, DB_BIN_MACHINE)->DeleteCurrentItem(7);
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetWindow(3));
  EXPECT_EQ(3, m_db->GetWindow());
  EXPECT_EQ(DB_STS_BADVALUE, m_db->SetWindow(7));
  EXPECT_EQ(DB_STS_BADVALUE, m_db->SetWindow(11));
  EXPECT_EQ(3, m_db->GetWindow());
}

// A setting class that normalises what it validates, in place.
class UpperString : public CDbString {
 public:
  EOSSTS Validate(int, const char* a_szValue) override {
    // Writes through the const pointer, so the caller must hand over a terminated buffer that may
    // be changed. The database meets this by validating a copy.
    for (char* c = const_cast<char*>(a_szValue); *c; c++) *c = (char)toupper((unsigned char)*c);
    return IsModifiable() ? OS_STS_SUCCESS : (EOSSTS)DB_STS_NOTAVAILABLE;
  }
};

TEST_F(ValueRoad, StringsValidatedOnACopyAndKeptWhenNotModifiable) {
  // The catalogue's object is deleted and its cell emptied before the replacement is set up, so
  // the table holds no pointer to a deleted object. Adding the new one to m_datums hands it to
  // Destroy, which empties the cell before deleting it.
  CDbDatum*& cell = Cell(DB_ID_STAMPTEXTMESSAGE1, DB_BIN_MACHINE);
  delete cell;
  cell = nullptr;
  UpperString* text = new UpperString;
  text->InitString(DB_ID_STAMPTEXTMESSAGE1, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 64, "old", "old", "old", "old");
  text->InitCDbDatum(DB_ID_STAMPTEXTMESSAGE1, DB_BIN_MACHINE, text);
  m_datums.push_back(text);
  const char proposed[] = "new text";
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetCurrentString(text, proposed));
  EXPECT_STREQ("new text", proposed);
  EXPECT_STREQ("NEW TEXT", text->GetCurrentStringNoCallback());
  EXPECT_EQ(1, Passes());
  // Not modifiable: the current text is stored again, the pass runs, and
  // the caller learns that its text was not taken.
  text->SetAccess(DB_ACCESS_READONLY);
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->SetCurrentString(text, "other"));
  EXPECT_STREQ("NEW TEXT", text->GetCurrentStringNoCallback());
  EXPECT_EQ(2, Passes());
  // Forced: the proposed text is stored.
  EXPECT_EQ(DB_STS_SUCCESS, m_db->ForceCurrentString(text, "forced"));
  // The capitals show that a forced text passes through Validate as well: its normalised form is
  // kept, while its NOTAVAILABLE is overruled and success returned.
  EXPECT_STREQ("FORCED", text->GetCurrentStringNoCallback());
  EXPECT_EQ(3, Passes());
  // The class's own Validate checks no length, so this BADVALUE comes from the database, which
  // holds forced texts to a limit too.
  std::string tooLong(2000, 'x');
  EXPECT_EQ(DB_STS_BADVALUE, m_db->ForceCurrentString(text, tooLong.c_str()));
  EXPECT_STREQ("FORCED", text->GetCurrentStringNoCallback());
}

// A text goes into the device configuration: one that no XML document may
// hold is refused as a bad value when the host or the GUI sets it, and
// stored with each such character replaced when the device reports it (the
// forced setters).
TEST_F(ValueRoad, TextsNoXmlDocumentMayHoldAreRefusedFromTheHostAndCleanedFromTheDevice) {
  CDbString* text = static_cast<CDbString*>(At(0, DB_ID_STAMPTEXTMESSAGE1, DB_BIN_MACHINE));
  text->InitString(DB_ID_STAMPTEXTMESSAGE1, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 64, "old", "old", "old", "old");
  // Replacement goes byte by byte. In the broken sequence the lead byte becomes one question mark
  // and the parenthesis after it is kept; the well-formed but forbidden three-byte character
  // becomes three. Tab, line feed and carriage return are control characters that XML permits, so
  // they pass unchanged.
  struct Case {
    const char* szText;
    const char* szFromDevice;  // null: every setter takes the text as it is
  } cases[] = {{"a\x01z", "a?z"},
               {"bell\x07", "bell?"},
               {"esc\x1B[0m", "esc?[0m"},
               {"broken \xC3(", "broken ?("},
               {"\xEF\xBF\xBE", "???"},
               {"tab\tline\ncr\r", nullptr},
               {"caf\xC3\xA9", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.szText)));
    const EDBSTS host = c.szFromDevice ? DB_STS_BADVALUE : DB_STS_SUCCESS;
    // Every row starts again from "old", so a refused text can be told from one left by the
    // previous row.
    text->CopyCurrentString("old");
    EXPECT_EQ(host, m_db->SetCurrentString(text, c.szText));
    EXPECT_EQ(host, m_db->SetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1, c.szText));
    EXPECT_STREQ(c.szFromDevice ? "old" : c.szText, text->GetCurrentStringNoCallback());
    EXPECT_EQ(DB_STS_SUCCESS, m_db->ForceCurrentString(text, c.szText));
    EXPECT_STREQ(c.szFromDevice ? c.szFromDevice : c.szText, text->GetCurrentStringNoCallback());
    // Back to "old" once more; otherwise the result of the forced set just before would hide a
    // by-identifier call that stored nothing.
    text->CopyCurrentString("old");
    EXPECT_EQ(DB_STS_SUCCESS, m_db->ForceCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1, c.szText));
    EXPECT_STREQ(c.szFromDevice ? c.szFromDevice : c.szText, text->GetCurrentStringNoCallback());
  }
}

TEST_F(ValueRoad, RangeBoundsResetAndPlainGetters) {
  Range(DB_ID_ALARMVOLUME, kMachine, DB_ACCESS_READWRITE, 0, 10, 1, 5);
  CDbDatum* datum = At(0, DB_ID_ALARMVOLUME, DB_BIN_MACHINE);
  // The numbers are value, minimum, maximum and step. Changing the current range runs a pass;
  // changing the default range below does not, so the count stays at 1.
  EXPECT_EQ(DB_STS_SUCCESS, m_db->RangeSetCurrent(datum, 8, 2, 8, 2));
  EXPECT_EQ(8, m_db->RangeGetCurrentMax(datum));
  EXPECT_EQ(1, Passes());
  EXPECT_EQ(DB_STS_SUCCESS, m_db->RangeSetDefault(datum, 4, 0, 20, 1));
  EXPECT_EQ(20, m_db->RangeGetDefaultMax(datum));
  EXPECT_EQ(1, Passes());
  // Both a missing object and one that is not a range are refused; the window setting is an
  // enumeration.
  EXPECT_EQ(DB_STS_BADARGUMENT, m_db->RangeSetCurrent(nullptr, 1, 0, 1, 1));
  EXPECT_EQ(DB_STS_BADARGUMENT, m_db->RangeSetCurrent(At(0, DB_ID_WINDOW, DB_BIN_MACHINE), 1, 0, 1, 1));
  EXPECT_EQ(DB_STS_SUCCESS, m_db->ResetCurrent(datum));
  // The reset takes the default value 4 set above, keeps the replaced 8 as the previous value and
  // runs the second pass.
  EXPECT_EQ(4, m_db->GetCurrentLongNoCallback(datum));
  EXPECT_EQ(8, m_db->GetPreviousLong(datum));
  EXPECT_EQ(2, Passes());
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetProfilesLong(datum, 9));
  EXPECT_EQ(9, m_db->GetProfileLong(datum));
  Range(DB_ID_BATCHCOUNT, kMachine, DB_ACCESS_READWRITE, 0, 10, 1, 4);
  // The match compares current values: both settings hold 4, one from the reset and one from its
  // starting value. The serial number is a text and does not match.
  EXPECT_TRUE(m_db->IsValueMatch(datum, At(0, DB_ID_BATCHCOUNT, DB_BIN_MACHINE)));
  EXPECT_FALSE(m_db->IsValueMatch(datum, At(0, DB_ID_SERIALNUMBER, DB_BIN_MACHINE)));
}

// Same fixture under a second name, so the tests by identifier form a suite of their own.
class ById : public ValueRoad {};

TEST_F(ById, FindPicksTheMachineObjectElseTheCurrentCameraInTheCurrentWindow) {
  Range(DB_ID_FRAMEWIDTH, kCameras, DB_ACCESS_READWRITE, 1200, 14400, 12, 10200);
  Range(DB_ID_ALARMVOLUME, kMachine, DB_ACCESS_READWRITE, 0, 10, 1, 5);
  Enum(DB_ID_XRESOLUTION, kCameras, DB_ACCESS_READWRITE, {100, 200}, 100);
  // Window 2 and the rear colour camera become the current ones. The window is written to both
  // settings, because the composed value carries window and camera together.
  Put(0, DB_ID_WINDOW, DB_BIN_MACHINE, 2);
  Put(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE, CDatabase::ComposeWindowBin(2, DB_BIN_COLOR_REAR));
  EXPECT_EQ(At(2, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR), m_db->Find(DB_ID_FRAMEWIDTH));
  EXPECT_EQ(2, m_db->Find(DB_ID_FRAMEWIDTH)->GetWindow());
  EXPECT_EQ(At(0, DB_ID_ALARMVOLUME, DB_BIN_MACHINE), m_db->Find(DB_ID_ALARMVOLUME));
  // A camera setting without windows: window 0's object of that camera.
  EXPECT_EQ(At(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR), m_db->Find(DB_ID_XRESOLUTION));
  // A lookup in a given bin does not fall back to another: the width has camera objects but none
  // that applies in the machine bin.
  EXPECT_EQ(nullptr, m_db->FindInBin(DB_BIN_MACHINE, DB_ID_FRAMEWIDTH));
  EXPECT_EQ(At(2, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT), m_db->FindInBin(DB_BIN_BITONAL_FRONT, DB_ID_FRAMEWIDTH));
  EXPECT_EQ(At(0, DB_ID_ALARMVOLUME, DB_BIN_MACHINE), m_db->FindMachineOrBin(DB_BIN_COLOR_FRONT, DB_ID_ALARMVOLUME));
  // The bin given here has to be a camera. With the machine bin the result is null although the
  // setting has a machine object.
  EXPECT_EQ(nullptr, m_db->FindMachineOrBin(DB_BIN_MACHINE, DB_ID_ALARMVOLUME));
  // Given the current window and camera, as a walk over every setting
  // reads them once, the same object as Find; given another, that one's.
  for (EDBID id : {DB_ID_FRAMEWIDTH, DB_ID_ALARMVOLUME, DB_ID_XRESOLUTION, DB_ID_CONTRAST})
    EXPECT_EQ(m_db->Find(id), m_db->FindMachineOrBin(2, DB_BIN_COLOR_REAR, id)) << id;
  EXPECT_EQ(At(2, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT),
            m_db->FindMachineOrBin(DB_BIN_BITONAL_FRONT, DB_ID_FRAMEWIDTH));
  // The window passed in counts, not the current one: this gives window 0's object while window 2
  // is current.
  EXPECT_EQ(At(0, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR), m_db->FindMachineOrBin(0, DB_BIN_COLOR_REAR, DB_ID_FRAMEWIDTH));
  EXPECT_EQ(At(0, DB_ID_ALARMVOLUME, DB_BIN_MACHINE), m_db->FindMachineOrBin(0, DB_BIN_COLOR_REAR, DB_ID_ALARMVOLUME));
  EXPECT_EQ(nullptr, m_db->Find(DB_ID_CONTRAST));
  EXPECT_EQ(nullptr, m_db->Find((EDBID)315));
  EXPECT_TRUE(Logged("Bad a_edbid...315"));
  // Bin 6 is DB_BIN_LAST, which is no bin of the table and is refused here. GetAccessFromId below
  // accepts the same number as a request for the object that applies now.
  EXPECT_EQ(nullptr, m_db->FindInBin((EDBBIN)6, DB_ID_ALARMVOLUME));
  EXPECT_TRUE(Logged("Bad a_edbbin...6 7"));

  // The access of Find and of bin 6 agree.
  EXPECT_EQ(m_db->GetAccess(m_db->Find(DB_ID_FRAMEWIDTH)), m_db->GetAccessFromId(DB_ID_FRAMEWIDTH, DB_BIN_LAST));
  EXPECT_EQ(DB_ACCESS_UNDEFINED, m_db->GetAccessFromId(DB_ID_FRAMEWIDTH, DB_BIN_MACHINE));
  EXPECT_EQ(DB_CONTAINERTYPE_RANGE, m_db->GetContainerTypeFromId(DB_ID_FRAMEWIDTH));
  EXPECT_EQ(0, m_db->GetContainerTypeFromId(DB_ID_CONTRAST));
  EXPECT_EQ(2, m_db->EnumGetCurrentItemCount(DB_ID_XRESOLUTION));
  // A range has no list to count, so the answer is 0 and the log names the setting.
  EXPECT_EQ(0, m_db->EnumGetCurrentItemCount(DB_ID_FRAMEWIDTH));
  EXPECT_TRUE(Logged("FRAMEWIDTH isn't a CENUM..."));
}

TEST_F(ById, FindFromNameIgnoresCaseAndGivesTheSearchObjectForBinZero) {
  Enum(DB_ID_CAMERAENABLE, kCameras, DB_ACCESS_READWRITE, {1, 2}, 2);
  CDbDatum* search = At(0, DB_ID_CAMERAENABLE, DB_BIN_SEARCH);
  // The search object has no access of its own, which for other bins would mean an unsupported
  // setting. This precondition shows that the lookup below returns it all the same.
  ASSERT_EQ(DB_ACCESS_UNDEFINED, search->GetAccess());
  EXPECT_EQ(search, m_db->FindFromName(DB_BIN_SEARCH, "cameraenable"));
  EXPECT_EQ(At(0, DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT), m_db->FindFromName(DB_BIN_COLOR_FRONT, "CameraEnable"));
  EXPECT_EQ(nullptr, m_db->FindFromName(DB_BIN_COLOR_FRONT, "nosuchsetting"));
  EXPECT_EQ(nullptr, m_db->FindFromName(DB_BIN_COLOR_FRONT, nullptr));
}

TEST_F(ById, OperationsByIdentifier) {
  Range(DB_ID_ALARMVOLUME, kMachine, DB_ACCESS_READWRITE, 0, 10, 1, 5);
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetCurrentLongFromId(DB_ID_ALARMVOLUME, 6, false));
  EXPECT_EQ(6, m_db->GetCurrentLongFromId(DB_ID_ALARMVOLUME));
  EXPECT_EQ(5, m_db->GetDefaultLongFromId(DB_ID_ALARMVOLUME));
  EXPECT_EQ(DB_STS_BADVALUE, m_db->SetCurrentLongFromId(DB_ID_ALARMVOLUME, 60, false));
  EXPECT_EQ(DB_STS_FAIL, m_db->SetCurrentLongFromId(DB_ID_CONTRAST, 6, false));
  // The current value needs no validation, even when read-only.
  At(0, DB_ID_ALARMVOLUME, DB_BIN_MACHINE)->SetAccess(DB_ACCESS_READONLY);
  // The setting holds 6 and is read-only: 6 passes because it is already the current value, while
  // 7 has to be validated and fails on access.
  EXPECT_EQ(DB_STS_SUCCESS, m_db->ValidateLongFromId(DB_ID_ALARMVOLUME, 6));
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->ValidateLongFromId(DB_ID_ALARMVOLUME, 7));
  EXPECT_EQ(DB_STS_FAIL, m_db->ValidateLongFromId(DB_ID_CONTRAST, 7));
  EXPECT_TRUE(Logged("Unsupported id...55"));
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->ForceCurrentLongFromId(DB_ID_ALARMVOLUME, 7));
  EXPECT_EQ(7, m_db->GetCurrentLongFromIdBin(DB_ID_ALARMVOLUME, DB_BIN_MACHINE));
  // The reset is not stopped by read-only access: the forced 7 goes back to the default 5.
  EXPECT_EQ(DB_STS_SUCCESS, m_db->ResetCurrentFromId(DB_ID_ALARMVOLUME));
  EXPECT_EQ(5, m_db->GetCurrentLongFromId(DB_ID_ALARMVOLUME));
  EXPECT_EQ(DB_STS_FAIL, m_db->ResetCurrentFromId(DB_ID_CONTRAST));

  // Access set on the camera object when the setting has no machine object.
  Enum(DB_ID_XRESOLUTION, kCameras, DB_ACCESS_UNDEFINED, {100, 200}, 100);
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetAccessFromId(DB_ID_XRESOLUTION, DB_ACCESS_HIDDEN));
  // Of the camera objects compared here, the front bitonal one takes the new access and the front
  // colour one stays undefined, so the call does not spread over the cameras.
  EXPECT_EQ(DB_ACCESS_HIDDEN, At(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT)->GetAccess());
  EXPECT_EQ(DB_ACCESS_UNDEFINED, At(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT)->GetAccess());
  EXPECT_EQ(DB_STS_FAIL, m_db->SetAccessFromId((EDBID)0, DB_ACCESS_HIDDEN));

  CDbDatum* text = At(0, DB_ID_SERIALNUMBER, DB_BIN_MACHINE);
  text->SetAccess(DB_ACCESS_READWRITE);
  EXPECT_EQ(DB_STS_SUCCESS, m_db->SetCurrentStringFromId(DB_ID_SERIALNUMBER, "SN-1"));
  EXPECT_STREQ("SN-1", m_db->GetCurrentStringFromId(DB_ID_SERIALNUMBER));
  EXPECT_STREQ("SN-1", m_db->GetCurrentStringNoCallback(DB_ID_SERIALNUMBER));
  EXPECT_EQ(DB_STS_SUCCESS, m_db->ForceCurrentStringFromId(DB_ID_SERIALNUMBER, "SN-2"));
  EXPECT_STREQ("SN-2", m_db->GetCurrentStringNoCallback(DB_ID_SERIALNUMBER));
  // The stamp text was not made available in this test. Setting it fails and reading it gives a
  // null pointer instead of an empty text, so callers have to check.
  EXPECT_EQ(DB_STS_FAIL, m_db->SetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1, "x"));
  EXPECT_EQ(nullptr, m_db->GetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1));
}

TEST_F(ById, RegisterCallbackSkipsUnsupportedSettingsAndRearsOfASimplexModel) {
  Enum(DB_ID_XRESOLUTION, kCameras, DB_ACCESS_READWRITE, {100, 200}, 100);
  // The first two rows register nothing and still return success, so code that registers for a
  // whole family of settings need not know the model. Only a bad kind or bin is reported as an
  // error.
  struct Case {
    const char* szName;
    bool blDuplex;
    EDBCALLBACK edbcallback;
    EDBID edbid;
    EDBBIN edbbin;
    EDBSTS edbsts;
    bool blRegistered;
  } cases[] = {
      {"unsupported", true, DB_CALLBACK_SETLONG, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT, DB_STS_SUCCESS, false},
      {"rear on simplex", false, DB_CALLBACK_SETLONG, DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR, DB_STS_SUCCESS, false},
      {"front on simplex", false, DB_CALLBACK_SETLONG, DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT, DB_STS_SUCCESS, true},
      {"rear on duplex", true, DB_CALLBACK_SETLONG, DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR, DB_STS_SUCCESS, true},
      {"bad kind", true, (EDBCALLBACK)6, DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR, DB_STS_BADARGUMENT, false},
      {"search bin", true, DB_CALLBACK_SETLONG, DB_ID_XRESOLUTION, DB_BIN_SEARCH, DB_STS_BADARGUMENT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    // The rows share one database, so each sets or removes the duplex entry itself and does not
    // inherit it from the row before.
    if (c.blDuplex)
      m_db->ConfigAdd("duplex", DB_CONFIG_TARGET_SCANNER);
    else
      m_db->ConfigDelete("duplex", DB_CONFIG_TARGET_SCANNER);
    g_iSetCallbacks = 0;
    EXPECT_EQ(c.edbsts, m_db->RegisterCallback(c.edbcallback, c.edbid, c.edbbin, CountSet, nullptr));
    CDbDatum* datum = At(0, c.edbid, c.edbbin);
    // Forcing the value on the object itself reaches its set callback without the database's
    // checks, so the count depends on whether the registration took place.
    datum->ForceCurrentLong(200);
    EXPECT_EQ(c.blRegistered ? 1 : 0, g_iSetCallbacks);
    // Taken off again, because several rows use the same camera object and a callback left there
    // would be counted in a later row.
    datum->RegisterCallback(DB_CALLBACK_SETLONG, nullptr, nullptr);
  }
  EXPECT_TRUE(Logged("bad a_edbbin or a_edbid...0 314"));
}

TEST_F(ById, DeviceUpdateAllPushesMachineValuesAndModifiedIsFound) {
  Range(DB_ID_ALARMVOLUME, kMachine, DB_ACCESS_READWRITE, 0, 10, 1, 5);
  Range(DB_ID_BATCHCOUNT, kMachine, DB_ACCESS_READWRITE, 0, 10, 1, 5);
  CDbDatum* device = At(0, DB_ID_ALARMVOLUME, DB_BIN_MACHINE);
  // Both settings have the callback but just this one is marked as device data, so the single call
  // counted below shows that the update goes by the mark.
  device->SetDeviceData(DB_DEVICEDATA_FWADF);
  device->RegisterCallback(DB_CALLBACK_SETLONG, CountSet, nullptr);
  At(0, DB_ID_BATCHCOUNT, DB_BIN_MACHINE)->RegisterCallback(DB_CALLBACK_SETLONG, CountSet, nullptr);
  m_db->DeviceUpdateAll();
  EXPECT_EQ(1, g_iSetCallbacks);

  Enum(DB_ID_XRESOLUTION, kCameras, DB_ACCESS_READWRITE, {100, 200}, 100);
  EXPECT_EQ(nullptr, m_db->IsAnyWasModified(DB_ID_XRESOLUTION));
  At(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT)->SetModified();
  EXPECT_EQ(At(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT), m_db->IsAnyWasModified(DB_ID_XRESOLUTION));
  // The modified marks are cleared through a static call rather than through this database, so the
  // test removes its own before it ends.
  CDbDatum::ClearModified();
}

}  // namespace
