// The setting object base: the store rules, the marks a store sets, window
// proxies, the finders, the database states, callbacks and the device XML.
#include <gtest/gtest.h>

#include "tests/db/test_dbcatalogue_support.h"

namespace {

using dbtest::CallbackLog;

// Adds nothing to CatalogueTest; it only gives these tests a suite name of their own. The
// catalogue datums, the mark helpers and the log helpers come from the base.
class DbDatum : public dbtest::CatalogueTest {};

// The store returns success whether or not it happened, so each case looks at three side effects
// instead: the value mark, the callback count and the previous value.
TEST_F(DbDatum, UnchangedValueIsStoredAgainOnlyForHostAndGui) {
  struct Case {
    int iState;
    bool blStored;
  } cases[] = {{0, false}, {DB_STATE_HOSTCOMMAND, true}, {DB_STATE_GUIDISPATCHER, true}, {DB_STATE_SCAN, false}};
  for (const Case& c : cases) {
    CDbDatum* datum = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
    // The two forced values must differ. A store of 6 that goes through moves the previous value
    // from 7 to 6, and one that is skipped leaves 7, so GetPreviousLong tells the two apart.
    datum->ForceCurrentLong(7);
    datum->ForceCurrentLong(6);  // previous 7, current 6
    ClearMarks();
    CallbackLog log;
    datum->RegisterCallback(DB_CALLBACK_SETLONG, CallbackLog::Record, &log);
    // State 0 means no state here. It must not reach SetDbState, which refuses and logs numbers
    // outside 1 to 16.
    if (c.iState) CDbDatum::SetDbState(c.iState);
    EXPECT_EQ(OS_STS_SUCCESS, datum->SetCurrentLong(6));
    if (c.iState) CDbDatum::ClearDbState(c.iState);
    EXPECT_EQ(c.blStored, Marked(DB_NOTIFY_VALUE, datum)) << c.iState;
    EXPECT_EQ(c.blStored ? 1 : 0, log.iCalls) << c.iState;
    EXPECT_EQ(c.blStored ? 6 : 7, datum->GetPreviousLong()) << c.iState;
    // The log lives only for this pass of the loop, so the callback is taken off before the datum
    // is left holding a pointer to a dead object.
    datum->RegisterCallback(DB_CALLBACK_SETLONG, nullptr, nullptr);
  }
}

TEST_F(DbDatum, StoreMarksValueAndRunsSetCallbackWithItsRecord) {
  CDbDatum* datum = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  ClearMarks();
  CallbackLog log;
  int user = 0;
  ASSERT_EQ(OS_STS_SUCCESS, datum->RegisterCallback(DB_CALLBACK_SETLONG, CallbackLog::Record, &log));
  // Only a distinct address is needed: the test checks that the callback record carries the same
  // pointer that was handed to SetDatabase.
  CDatabase* database = reinterpret_cast<CDatabase*>(&user);
  CDbDatum::SetDatabase(database);
  EXPECT_EQ(OS_STS_SUCCESS, datum->SetCurrentLong(9));
  EXPECT_EQ(1, log.iCalls);
  EXPECT_EQ(datum, log.last.pdbdatum);
  EXPECT_EQ(database, log.last.pdatabase);
  EXPECT_EQ(&log, log.last.pvUserData);
  EXPECT_EQ(9, datum->GetCurrentLong());
  // Brightness starts at 5 in this catalogue, so storing 9 leaves 5 as the previous value.
  EXPECT_EQ(5, datum->GetPreviousLong());
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, datum));
  // Callback number 6 is out of range. The call fails with a status and the log names the number.
  EXPECT_EQ((EOSSTS)DB_STS_BADARGUMENT, datum->RegisterCallback(6, CallbackLog::Record, &log));
  EXPECT_TRUE(Logged("bad a_edbcallback...6"));
}

// Three reads but one expected call: the plain read runs the callback, the read under
// DB_STATE_FIXCURRENTALL does not, and the NoCallback read bypasses it. A single count at the end
// covers all three.
TEST_F(DbDatum, GetCallbackIsSkippedDuringTheFixUpPass) {
  CDbDatum* datum = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  CallbackLog log;
  datum->RegisterCallback(DB_CALLBACK_GETLONG, CallbackLog::Record, &log);
  datum->GetCurrentLong();
  CDbDatum::SetDbState(DB_STATE_FIXCURRENTALL);
  datum->GetCurrentLong();
  CDbDatum::ClearDbState(DB_STATE_FIXCURRENTALL);
  datum->GetCurrentLongNoCallback();
  EXPECT_EQ(1, log.iCalls);
}

TEST_F(DbDatum, DeviceUpdateHoldsItsStateAroundTheSetCallback) {
  CDbDatum* datum = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  // Static because the callback is a plain function pointer: a lambda that captured a local could
  // not be converted to one.
  static bool s_blSeen;
  // A static keeps its value if the test is repeated in the same process, so it is reset by hand.
  s_blSeen = false;
  datum->RegisterCallback(
      DB_CALLBACK_SETLONG, [](void*) -> EOSSTS {
        s_blSeen = CDbDatum::TestDbState(DB_STATE_DEVICEUPDATE);
        return OS_STS_SUCCESS;
      },
      nullptr);
  datum->DeviceUpdate();
  EXPECT_TRUE(s_blSeen);
  // The state is raised only for the length of the update. If it stayed set, later stores would
  // look as if they came from the device.
  EXPECT_FALSE(CDbDatum::TestDbState(DB_STATE_DEVICEUPDATE));
  s_blSeen = false;
  Find(0, DB_ID_BRIGHTNESS, DB_BIN_SEARCH)->DeviceUpdate();  // access 0: nothing
  EXPECT_FALSE(s_blSeen);
}

TEST_F(DbDatum, ProfilesMarkFollowsTheProfileValueExceptForTheWindowTag) {
  CDbDatum* brightness = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);  // profile value 5
  ClearMarks();
  // 8 differs from the profile value 5, so the store sets the mark. Storing 5 again below removes
  // it, which shows the mark follows the comparison and does not merely record that a store took
  // place.
  brightness->SetCurrentLong(8);
  EXPECT_TRUE(Marked(DB_NOTIFY_PROFILES, brightness));
  brightness->SetCurrentLong(5);
  EXPECT_FALSE(Marked(DB_NOTIFY_PROFILES, brightness));

  CDbDatum* windowbin = Find(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE);
  // The value mark proves that the store took place, so the missing profiles mark is due to the
  // exception for this setting and not to a skipped store.
  windowbin->SetCurrentLong(300);
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, windowbin));
  EXPECT_FALSE(Marked(DB_NOTIFY_PROFILES, windowbin));

  CDbDatum* meter = Find(0, DB_ID_METERPAGECOUNT, DB_BIN_MACHINE);  // a group profiles do not carry
  meter->SetCurrentLong(9);
  EXPECT_FALSE(Marked(DB_NOTIFY_PROFILES, meter));
}

TEST_F(DbDatum, SidesAndImagesCompareWithTheOtherSideTheOtherKindAndOtherWindows) {
  ClearMarks();
  CDbDatum* front = Find(0, DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT);
  // At this point 7 differs from 5 on both comparisons, so one store sets both marks.
  front->SetCurrentLong(7);  // rear bitonal 5, colour front 5
  EXPECT_TRUE(Marked(DB_NOTIFY_SIDES, front));
  EXPECT_TRUE(Marked(DB_NOTIFY_IMAGES, front));
  Find(0, DB_ID_BRIGHTNESS, DB_BIN_BITONAL_REAR)->SetCurrentLong(7);
  Find(0, DB_ID_BRIGHTNESS, DB_BIN_COLOR_FRONT)->SetCurrentLong(7);
  // The detour through 8 is needed. Front already holds 7, and storing an unchanged value is
  // skipped without a host or GUI state, so the comparison with the two changed bins would not run
  // again.
  front->SetCurrentLong(8);
  front->SetCurrentLong(7);
  EXPECT_FALSE(Marked(DB_NOTIFY_SIDES, front));
  EXPECT_FALSE(Marked(DB_NOTIFY_IMAGES, front));

  // A window setting: another window's value in the same bin counts for both.
  CDbDatum* width = Find(0, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR);
  CDbDatum* proxy = Find(2, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR);
  // Guards the premise: without a proxy for window 2, Find would answer the window 0 datum and the
  // test would compare a setting with itself.
  ASSERT_NE(width, proxy);
  ClearMarks();
  width->SetCurrentLong(3);  // the proxy holds 0, its own value
  EXPECT_TRUE(Marked(DB_NOTIFY_SIDES, width));
  EXPECT_TRUE(Marked(DB_NOTIFY_IMAGES, width));
  // Only the datum that was stored carries the mark; the proxy it was compared with gets none.
  EXPECT_EQ(1u, Notify()->GetSidesCount());
}

TEST_F(DbDatum, MachineBinNeverTouchesSidesOrImages) {
  ClearMarks();
  CDbDatum* machine = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  // The marks are set by hand so that the store below has something to clear by mistake. The
  // second half starts from no marks and checks that a store does not set them either.
  Notify()->Set(DB_NOTIFY_SIDES | DB_NOTIFY_IMAGES, machine);
  machine->SetCurrentLong(9);
  EXPECT_TRUE(Marked(DB_NOTIFY_SIDES, machine));
  EXPECT_TRUE(Marked(DB_NOTIFY_IMAGES, machine));
  Notify()->ResetAll(DB_NOTIFY_ALL);
  machine->SetCurrentLong(2);
  EXPECT_EQ(0u, Notify()->GetSidesCount());
  EXPECT_EQ(0u, Notify()->GetImagesCount());
}

TEST_F(DbDatum, WindowProxyFallsBackToWindowZeroAccessUntilGivenItsOwn) {
  CDbDatum* base = Find(0, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT);
  CDbDatum* proxy = Find(1, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT);
  ASSERT_NE(base, proxy);
  EXPECT_EQ(1, proxy->GetWindow());
  EXPECT_EQ(base->GetDataType(), proxy->GetDataType());
  EXPECT_EQ(base->GetContainerType(), proxy->GetContainerType());
  EXPECT_STREQ("framewidth", proxy->GetName());
  EXPECT_EQ(DB_ACCESS_READWRITE, proxy->GetAccess());
  EXPECT_FALSE(proxy->IsModifiable());  // its own access is still 0
  // Changing the base after the proxy exists shows that the access is looked up on each call and
  // not copied when the proxy is made.
  base->SetAccess(DB_ACCESS_HIDDEN);
  EXPECT_EQ(DB_ACCESS_HIDDEN, proxy->GetAccess());
  // Once the proxy has an access of its own, the base no longer counts: window 0 is still hidden
  // while the proxy answers read-write and becomes modifiable.
  proxy->SetAccess(DB_ACCESS_READWRITE);
  EXPECT_EQ(DB_ACCESS_READWRITE, proxy->GetAccess());
  EXPECT_TRUE(proxy->IsModifiable());
  // Default and device data always come from window 0.
  base->SetDefaultLong(4);
  EXPECT_EQ(4, proxy->GetDefaultLong());
  base->SetDeviceData(DB_DEVICEDATA_ZIBRO);
  EXPECT_EQ((unsigned)DB_DEVICEDATA_ZIBRO, proxy->GetDeviceData());
}

TEST_F(DbDatum, FindersFallBack) {
  // A window without a proxy answers window 0.
  CDbDatum* base = Find(0, DB_ID_BRIGHTNESS, DB_BIN_COLOR_FRONT);
  EXPECT_EQ(base, Find(7, DB_ID_BRIGHTNESS, DB_BIN_COLOR_FRONT));
  // Quick: the fallback datum, never null, access 0.
  CDbDatum* fallback = CDbDatum::DbDatumFindQuick(3, DB_ID_ACDLEARNMODE, DB_BIN_MACHINE);
  ASSERT_NE(nullptr, fallback);
  EXPECT_EQ(DB_ACCESS_UNDEFINED, fallback->GetAccess());
  // One shared object answers different misses, so its address says nothing about which setting
  // was asked for. Callers tell a miss by the undefined access.
  EXPECT_EQ(fallback, CDbDatum::DbDatumFindQuick(0, 156, DB_BIN_MACHINE));
  EXPECT_EQ(base, CDbDatum::DbDatumFindQuick(0, DB_ID_BRIGHTNESS, DB_BIN_COLOR_FRONT));
  // Outside the table: no entry at all.
  EXPECT_EQ(nullptr, Find(0, DB_ID_BRIGHTNESS, DB_BIN_LAST));
  EXPECT_EQ(nullptr, Find(11, DB_ID_BRIGHTNESS, DB_BIN_MACHINE));
  EXPECT_EQ(nullptr, Find(0, 316, DB_BIN_MACHINE));
}

TEST_F(DbDatum, ScansVisitIdsThenBinsAndSkipUndefinedAccess) {
  Find(0, DB_ID_CONTRAST, DB_BIN_BITONAL_REAR)->SetAccess(DB_ACCESS_UNDEFINED);
  std::vector<std::pair<int, int>> seen;
  for (CDbDatum* d = CDbDatum::DbDatumFindFirst(); d; d = CDbDatum::DbDatumFindNext(d))
    seen.push_back({d->GetId(), d->GetBin()});
  std::vector<std::pair<int, int>> expected;
  // The set sorts the ids and drops repeats, so the expected order is ascending id whatever order
  // the catalogue lists them in.
  std::set<int> ids;
  for (const dbtest::Entry& e : dbtest::kCatalogue) ids.insert(e.edbid);
  for (int id : ids)
    for (const dbtest::Entry& e : dbtest::kCatalogue)
      if (e.edbid == id)
        for (int bin = 1; bin <= e.iBinLast; bin++)
          if (!(id == DB_ID_CONTRAST && bin == DB_BIN_BITONAL_REAR)) expected.push_back({id, bin});
  EXPECT_EQ(expected, seen);
  // The passes over every setting walk in line: the same datums, in the
  // same order, and an access that becomes undefined during the walk hides
  // a datum not yet reached.
  ASSERT_FALSE(expected.empty());
  // The last pair is hidden while the first is being visited, so the walk cannot have reached it
  // yet.
  const std::pair<int, int> hidden = expected.back();
  EDBACCESS before = DB_ACCESS_UNDEFINED;
  std::vector<std::pair<int, int>> walked;
  CDbDatum::ForEachFound([&](CDbDatum* a_pdatum) {
    walked.push_back({a_pdatum->GetId(), a_pdatum->GetBin()});
    // SetAccess returns the access it replaces; it is kept here so that the datum can be put back
    // after the walk.
    if (walked.size() == 1) before = Find(0, hidden.first, hidden.second)->SetAccess(DB_ACCESS_UNDEFINED);
  });
  expected.pop_back();
  EXPECT_EQ(expected, walked);
  Find(0, hidden.first, hidden.second)->SetAccess(before);
  expected.push_back(hidden);

  int all = 0;
  for (CDbDatum* d = CDbDatum::DbDatumFindFirstIgnoreAccess(); d; d = CDbDatum::DbDatumFindNextIgnoreAccess(d)) all++;
  // The one extra datum is the rear bitonal contrast hidden at the start of the test, which a walk
  // that ignores access still visits.
  EXPECT_EQ((int)expected.size() + 1, all);

  std::vector<int> inBin;
  for (CDbDatum* d = CDbDatum::DbDatumFindFirstInBin(DB_BIN_COLOR_REAR); d; d = CDbDatum::DbDatumFindNextInBin(d)) {
    EXPECT_EQ(DB_BIN_COLOR_REAR, d->GetBin());
    inBin.push_back(d->GetId());
  }
  EXPECT_EQ((std::vector<int>{DB_ID_BRIGHTNESS, DB_ID_CONTRAST, DB_ID_FRAMEWIDTH, DB_ID_IMAGEFORMAT, DB_ID_JPEGQUALITY,
                              DB_ID_STAMPTEXT, DB_ID_XRESOLUTION}),
            inBin);
  // A window proxy has no successor in the scan. The walk does not carry on into window 0,
  // although window 0 has later ids in this bin.
  EXPECT_EQ(nullptr, CDbDatum::DbDatumFindNext(Find(1, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR)));
}

TEST_F(DbDatum, StatesOutsideOneToSixteenAreRefused) {
  // One valid state is set first, so a refused number that still set or cleared a bit would show
  // in the final word.
  CDbDatum::SetDbState(DB_STATE_SCAN);
  for (int state : {0, 17, -1}) {
    CDbDatum::SetDbState(state);
    CDbDatum::ClearDbState(state);
  }
  EXPECT_TRUE(Logged("Unrecognized a_edbstate...0"));
  EXPECT_TRUE(Logged("Unrecognized a_edbstate...17"));
  // A state number is a bit position, not a mask: state n occupies bit n of the shared word.
  EXPECT_EQ(1u << DB_STATE_SCAN, CDbDatum::ms_pdatumcommon->u32State.load());
  CDbDatum::ClearDbState(DB_STATE_SCAN);
  EXPECT_EQ(0u, CDbDatum::ms_pdatumcommon->u32State.load());
}

// The same-side lookup swaps bitonal and colour and keeps front or rear; the other-side lookup
// swaps front and rear and keeps the kind.
TEST_F(DbDatum, BinPairs) {
  EXPECT_EQ(DB_BIN_COLOR_FRONT, CDbDatum::GetBinSameSide(DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(DB_BIN_BITONAL_REAR, CDbDatum::GetBinSameSide(DB_BIN_COLOR_REAR));
  EXPECT_EQ(DB_BIN_BITONAL_REAR, CDbDatum::GetBinOtherSide(DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(DB_BIN_COLOR_FRONT, CDbDatum::GetBinOtherSide(DB_BIN_COLOR_REAR));
  // The machine bin has no other side, so it comes back unchanged and its number goes to the log.
  EXPECT_EQ(DB_BIN_MACHINE, CDbDatum::GetBinOtherSide(DB_BIN_MACHINE));
  EXPECT_TRUE(Logged("Unrecognized bin...1"));
}

// Loading a profile also opens the disabled, read-only and read-only-hidden accesses. Undefined
// and hidden stay closed in both modes, and the read-write kinds and enabled are open in both.
TEST_F(DbDatum, ModifiableByAccessAndProfileLoad) {
  struct Case {
    EDBACCESS access;
    bool blPlain;
    bool blProfileLoad;
  } cases[] = {{DB_ACCESS_UNDEFINED, false, false}, {DB_ACCESS_DISABLED, false, true},
               {DB_ACCESS_HIDDEN, false, false},    {DB_ACCESS_READONLY, false, true},
               {DB_ACCESS_READWRITE, true, true},    {DB_ACCESS_READWRITEDISABLED, true, true},
               {DB_ACCESS_READWRITEHIDDEN, true, true}, {DB_ACCESS_READONLYHIDDEN, false, true},
               {DB_ACCESS_ENABLED, true, true}};
  CDbDatum* datum = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  for (const Case& c : cases) {
    datum->SetAccess(c.access);
    EXPECT_EQ(c.blPlain, datum->IsModifiable()) << c.access;
    CDbDatum::SetDbState(DB_STATE_PROFILELOAD);
    EXPECT_EQ(c.blProfileLoad, datum->IsModifiable()) << c.access;
    CDbDatum::ClearDbState(DB_STATE_PROFILELOAD);
  }
}

TEST_F(DbDatum, AccessChangeMarksAndUndefinedAccessClearsEveryMark) {
  CDbDatum* datum = Find(0, DB_ID_BRIGHTNESS, DB_BIN_COLOR_FRONT);
  ClearMarks();
  // Puts value and sides marks in place first, so the checks below show that an ordinary access
  // change adds its mark without dropping the others.
  datum->SetCurrentLong(9);
  EXPECT_EQ(DB_ACCESS_READWRITE, datum->SetAccess(DB_ACCESS_READONLY));
  EXPECT_TRUE(Marked(DB_NOTIFY_ACCESS, datum));
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, datum));
  EXPECT_TRUE(Marked(DB_NOTIFY_SIDES, datum));
  datum->SetAccess(DB_ACCESS_UNDEFINED);
  // Each kind is a single bit, and they are tested one at a time so that a failure names the mark
  // that survived.
  for (unsigned int kind : {1u, 2u, 4u, 8u, 16u, 32u}) EXPECT_FALSE(Marked(kind, datum)) << kind;
  EXPECT_EQ(0u, Notify()->GetSidesCount());
  // Supported again: the change is marked.
  datum->SetAccess(DB_ACCESS_READWRITE);
  EXPECT_TRUE(Marked(DB_NOTIFY_ACCESS, datum));
}

TEST_F(DbDatum, WrongDataTypeIsLoggedAndReadAnyway) {
  CDbDatum* text = Find(0, DB_ID_STAMPTEXT, DB_BIN_MACHINE);
  EXPECT_EQ(0, text->GetCurrentLong());
  EXPECT_TRUE(Logged(std::to_string(DB_ID_STAMPTEXT) + " is not a DB_DATATYPE_LONG..."));
  // Reads with the wrong type give 0 or null, while stores are refused with a status, so a
  // mistyped write cannot change the datum.
  EXPECT_EQ((EOSSTS)DB_STS_BADARGUMENT, text->ForceCurrentLong(3));
  CDbDatum* number = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  EXPECT_EQ(nullptr, number->GetCurrentString());
  EXPECT_EQ((EOSSTS)DB_STS_BADARGUMENT, number->SetCurrentString("x"));
}

TEST_F(DbDatum, RememberAndRestore) {
  CDbDatum* number = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  CDbDatum* text = Find(0, DB_ID_STAMPTEXT, DB_BIN_MACHINE);
  text->SetCurrentString("before");
  number->Remember();
  text->Remember();
  number->SetCurrentLong(9);
  text->SetCurrentString("after");
  // True means the current value differs from the remembered one, not that the two match.
  EXPECT_TRUE(number->CompareCurrentWithRestoreValue());
  EXPECT_TRUE(text->CompareCurrentWithRestoreValue());
  number->SetModified();
  EXPECT_TRUE(number->WasModified());
  number->Restore();
  text->Restore();
  EXPECT_EQ(5, number->GetCurrentLong());
  EXPECT_STREQ("before", text->GetCurrentString());
  // Restoring moves the replaced value into the previous slot, as a store does, so the text just
  // undone can still be read there.
  EXPECT_STREQ("after", text->GetPreviousString());
  // The modified mark set above is gone after the restore, so the search for a modified datum
  // finds nothing.
  EXPECT_EQ(nullptr, CDbDatum::GetModified());
}

TEST_F(DbDatum, InitDatumStringChecksInOrderAndLeavesTheDatumAlone) {
  CDbDatum datum;
  // The text "abc" needs four bytes with its terminator. That is why a maximum of 3 fails in the
  // last case and 4 is accepted at the end.
  char a[8] = "", b[8] = "", c[8] = "", d[8] = "", e[8] = "abc";
  struct Case {
    unsigned long u64Max;
    char* current;
    char* restore;
    char* profile;
    const char* szLog;
  } cases[] = {{0, a, c, e, "a_sizetMaxString too small"},
               {5, nullptr, c, e, "a_szCurrent is NULL"},
               {5, a, nullptr, e, "a_szRestore is NULL"},
               {5, a, c, nullptr, "a_szProfile is NULL"},
               {3, a, c, e, "a_lMaxString too small"}};
  for (const Case& k : cases) {
    EXPECT_EQ((EOSSTS)DB_STS_BADARGUMENT,
              datum.InitDatumString(DB_ID_STAMPTEXT, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, k.u64Max, k.current, b,
                                    k.restore, d, k.profile));
    EXPECT_TRUE(Logged(k.szLog)) << k.szLog;
    // A refused call writes nothing into the datum, so the same object can go through each failing
    // case and still be initialised afterwards.
    EXPECT_EQ(0, datum.GetDataType());
    EXPECT_EQ(DB_ID_UNDEFINED, datum.GetId());
  }
  EXPECT_EQ(OS_STS_SUCCESS,
            datum.InitDatumString(DB_ID_STAMPTEXT, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 4, a, b, c, d, e));
  EXPECT_EQ(DB_DATATYPE_STRING, datum.GetDataType());
}

// The target is not a plain name match: a request for FWADFFLATBED takes FWADF data but leaves out
// FWFLATBED data. Data marked NONE stays out even when the target is 0xff.
TEST_F(DbDatum, MakeXmlEmitsByDeviceDataAndTarget) {
  struct Case {
    unsigned int u32DeviceData;
    unsigned int u32Target;
    bool blEmitted;
  } cases[] = {{DB_DEVICEDATA_FWADF, DB_DEVICEDATA_FWADFFLATBED, true},
               {DB_DEVICEDATA_FWADFFLATBED, DB_DEVICEDATA_FWADFFLATBED, true},
               {DB_DEVICEDATA_FWADFFLATBEDZIBRO, DB_DEVICEDATA_FWADFFLATBED, true},
               {DB_DEVICEDATA_FWFLATBED, DB_DEVICEDATA_FWADFFLATBED, false},
               {DB_DEVICEDATA_ZIBRO, DB_DEVICEDATA_FWADFFLATBED, false},
               {DB_DEVICEDATA_ZIBRO, DB_DEVICEDATA_ZIBRO, true},
               {DB_DEVICEDATA_NONE, 0xff, false}};
  CDbDatum* datum = Find(0, DB_ID_CONTRAST, DB_BIN_MACHINE);
  for (const Case& c : cases) {
    datum->SetDeviceData(c.u32DeviceData);
    // A fresh document for each case, so an element written by an earlier case cannot satisfy the
    // search.
    StartXml();
    datum->MakeXml(42, c.u32Target, nullptr);
    std::string xml = FinishXml();
    EXPECT_EQ(c.blEmitted, xml.find("<contrast>42</contrast>") != std::string::npos)
        << c.u32DeviceData << " " << c.u32Target;
  }
}

TEST_F(DbDatum, MakeXmlValueTexts) {
  StartXml();
  // A lexicon ending in "ptr" is written in hexadecimal.
  Find(0, DB_ID_PRINTERINDEX, DB_BIN_MACHINE)->MakeXml(255, DB_DEVICEDATA_FWADF, nullptr);
  // An enumerated value by its word; an unknown number is logged and left out.
  Find(0, DB_ID_XRESOLUTION, DB_BIN_MACHINE)->MakeXml(300, DB_DEVICEDATA_FWADFFLATBED, nullptr);
  Find(0, DB_ID_XRESOLUTION, DB_BIN_MACHINE)->MakeXml(301, DB_DEVICEDATA_FWADFFLATBED, nullptr);
  // A name of the caller's choosing with a text holding markup.
  const char* text = "a]]>b<c>&";
  // A text travels through the long parameter as its address, so long must be as wide as a pointer
  // and the text must outlive the call. The "]]>" would end a CDATA section early, and the other
  // characters would break plain markup.
  Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE)->MakeXml((long)text, DB_DEVICEDATA_FWADF, "custom");
  std::string xml = FinishXml();
  EXPECT_NE(std::string::npos, xml.find("<printerindexptr>ff</printerindexptr>")) << xml;
  EXPECT_NE(std::string::npos, xml.find("<xresolution>300</xresolution>")) << xml;
  EXPECT_EQ(std::string::npos, xml.find("301"));
  EXPECT_TRUE(Logged("Can't find 301 in xresolution"));
  EXPECT_EQ(0, XmlLint(xml)) << xml;
}

TEST_F(DbDatum, BaseFixDefaultDropsCameraBinsTheModelLacks) {
  CDbDatum::SetModelQueries(&dbtest::kModelQueries);
  // With only bw in the list the model has no colour, so both colour bins go even when duplex is
  // present.
  dbtest::g_model.lists["imageformat"] = {"bw"};
  struct Case {
    int iBin;
    bool blDuplex;
    bool blKept;
  } cases[] = {{DB_BIN_MACHINE, false, true},       {DB_BIN_BITONAL_FRONT, false, true},
               {DB_BIN_BITONAL_REAR, false, false}, {DB_BIN_BITONAL_REAR, true, true},
               {DB_BIN_COLOR_FRONT, true, false},   {DB_BIN_COLOR_REAR, true, false}};
  for (const Case& c : cases) {
    CDbDatum* datum = Find(0, DB_ID_BRIGHTNESS, c.iBin);
    // The rear bitonal bin appears twice and the first pass leaves it undefined, so access is
    // given back before each case.
    datum->SetAccess(DB_ACCESS_READWRITE);
    // Adding one makes the value differ, so the store is not skipped and a value mark exists. A
    // dropped bin must then lose that mark.
    datum->SetCurrentLong(datum->GetCurrentLong() + 1);
    // The model's keys carry over from one case to the next, so duplex is set or erased explicitly
    // each time.
    if (c.blDuplex)
      dbtest::g_model.keys.insert("duplex");
    else
      dbtest::g_model.keys.erase("duplex");
    EXPECT_EQ(OS_STS_SUCCESS, datum->FixDefault());
    EXPECT_EQ(c.blKept, datum->GetAccess() != DB_ACCESS_UNDEFINED) << c.iBin;
    EXPECT_EQ(c.blKept, Marked(DB_NOTIFY_VALUE, datum)) << c.iBin;
  }
}

// A database made again in the same process finds its shared objects set up
// afresh: the change marks, the device-XML holder and the fallback datum.
TEST_F(DbDatum, TableMadeAgainAfterShutdownHasItsTrailer) {
  for (CDbDatum* datum : m_datums) delete datum;
  // Emptied so that no pointer to a deleted datum is left in the fixture's list.
  m_datums.clear();
  CDbDatum::Shutdown();
  EXPECT_EQ(nullptr, CDbDatum::ms_pdatumcommon);
  // Two rounds, because only the second starts after a shutdown that followed a table with a state
  // left set.
  for (int round = 0; round < 2; round++) {
    ASSERT_TRUE(CDbDatum::AllocTable());
    CDbRange* range = new CDbRange();
    range->InitRangeLong(DB_ID_BRIGHTNESS, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 1, 0, 9, 1, 1, 0, 9, 1);
    range->InitCDbDatum(DB_ID_BRIGHTNESS, DB_BIN_MACHINE, range);
    EXPECT_NE(nullptr, CDbDatum::GetDbNotify());
    EXPECT_NE(nullptr, CDbDatum::GetDbMakeXml());
    // Contrast is not registered in this small table, so a non-null answer can only be the
    // fallback datum made anew.
    EXPECT_NE(nullptr, CDbDatum::DbDatumFindQuick(0, DB_ID_CONTRAST, DB_BIN_MACHINE));
    EXPECT_EQ(DB_WINDOW_COUNT, CDbDatum::GetWindowCount());
    EXPECT_EQ(0u, CDbDatum::ms_pdatumcommon->u32State.load());
    range->SetCurrentLong(4);
    // The new notifier has to return this round's range as its first value mark, which shows that
    // stores reach the notifier that was just made.
    EXPECT_EQ(range, CDbDatum::GetDbNotify()->GetFirst(DB_NOTIFY_VALUE));
    CDbDatum::SetDbState(DB_STATE_SCAN);  // left set: the next table starts clear
    // The datum goes before the shared objects it was registered with are shut down.
    delete range;
    CDbDatum::Shutdown();
  }
  ASSERT_TRUE(CDbDatum::AllocTable());  // for the fixture's teardown
}

}  // namespace
