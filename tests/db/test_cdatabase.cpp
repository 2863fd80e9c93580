// The settings database object: construction and teardown, loading, the
// reply task and mailbox, the passes and remembered values, the finders'
// maps and the forwarders.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "db/db_cdbnotify.h"
#include "db/db_cdbversion.h"
#include "os/os_coslocale.h"
#include "os/os_coscfg.h"
#include "os/os_cosxmltask.h"
#include "tests/db/test_cdatabase_support.h"

// Fails the chosen nothrow allocation, counting from when it is armed: the
// database and its members are all made through it.
namespace {
// Holds the position, counted from 1, of the allocation that is to fail. Zero means disarmed, and
// every request then goes through.
std::atomic<int> g_iFailAt{0};
// Moves on only while a failure is armed, because the test for zero comes first in the condition.
// It has to be zeroed before arming, or the count would start from the previous round.
std::atomic<int> g_iAllocations{0};
}  // namespace

// Replaces the nothrow form of operator new for the whole test program. Since the counter runs on
// past the chosen number, exactly one request fails for each arming, and later ones succeed again.
// Objects made with plain new, such as the one from std::make_unique, do not pass through here and
// are not counted.
void* operator new(std::size_t a_size, const std::nothrow_t&) noexcept {
  if (g_iFailAt.load() && ++g_iAllocations == g_iFailAt.load()) return nullptr;
  try {
    // The memory comes from the ordinary operator new, so the ordinary delete can release it. That
    // form throws when memory runs out, and an exception leaving this noexcept function would end
    // the program, so it is turned into null.
    return ::operator new(a_size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using dbobjtest::CountingRange;
using dbobjtest::DatabaseTest;

class Database : public DatabaseTest {};

TEST_F(Database, BuiltWithItsEndMarkersAndDefaults) {
  CDatabase* db = Build();
  ASSERT_TRUE(db->IsConstructed());
  EXPECT_EQ(DB_SCANSOURCE_UNKNOWN, db->GetScanSource());
  EXPECT_EQ(11, db->GetWindowMax());
  EXPECT_FALSE(db->GetSetAlwaysStores());
  ASSERT_NE(nullptr, db->GetDbConfig());
  ASSERT_NE(nullptr, db->GetDbSorter());
  ASSERT_NE(nullptr, db->GetDbNotify());
  ASSERT_NE(nullptr, db->GetDbMakeXml());
  EXPECT_EQ(0x60000u, db->SorterGetMaxBufferSize());
  // The loop steps through the bins by number and asks for both end markers in each, so it relies
  // on the bin values from DB_BIN_SEARCH to DB_BIN_MACHINE being consecutive.
  for (int bin = DB_BIN_SEARCH; bin <= DB_BIN_MACHINE; bin++) {
    CDbDatum* first = CDbDatum::DbDatumFindQuick(0, DB_ID_UNDEFINED, bin);
    CDbDatum* last = CDbDatum::DbDatumFindQuick(0, DB_ID_LAST, bin);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, last);
    EXPECT_STREQ("UNDEFINED", first->GetName());
    EXPECT_STREQ("LAST", last->GetName());
  }
  // Building the database also registers it in the static state that the setting objects share,
  // which is how they find their way back to it.
  EXPECT_EQ(db, CDbDatum::GetDatabase());
  // The common section of the library's own DBCONFIG is not in a test
  // program's file: the store is empty but works.
  db->ConfigSetNumber("sheetcount", 3, DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(3, db->ConfigGetNumber("sheetcount", DB_CONFIG_TARGET_SCANNER));
  Destroy();
  // The pointer is static and outlives the database, so teardown has to null it; otherwise the
  // next database built in this process would start from a stale record.
  EXPECT_EQ(nullptr, CDbDatum::ms_pdatumcommon);
}

TEST_F(Database, SetAlwaysStoresFollowsTheConfigurationTag) {
  MakeDriverConfiguration();
  struct Case {
    const char* szValue;
    bool blExpected;
  } cases[] = {{"0x1", true}, {"0", false}, {nullptr, false}};
  // The tag is written before each Build, and every case gets a new database. A null value stands
  // for a tag that is absent, which has to give the same answer as "0". The value "0x1" shows that
  // hexadecimal text is understood.
  for (const Case& c : cases) {
    ASSERT_EQ(OS_STS_SUCCESS, m_cfg->Set(1001, 1022, c.szValue));
    EXPECT_EQ(c.blExpected, Build()->GetSetAlwaysStores()) << (c.szValue ? c.szValue : "absent");
    Destroy();
  }
}

TEST_F(Database, LoadTakesOnlyTheFirstInterface) {
  CDatabase* db = Build();
  // The refused interface number goes into the log, and the refusal does no lasting harm: the same
  // database loads with interface 1 straight afterwards.
  EXPECT_EQ(DB_STS_BADARGUMENT, db->Load(2, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
  EXPECT_TRUE(Logged("Unrecognized api...2"));
  EXPECT_EQ(DB_STS_SUCCESS, db->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
}

TEST_F(Database, FailedMemberFailsTheConstructionAndTearsDownCleanly) {
  int failures = 0;
  // Moves the failure one allocation further each round, so construction is interrupted at a
  // different point every time. Once the number lies beyond the last allocation made, nothing
  // fails and the database comes out complete.
  for (int at = 1; at <= 40; at++) {
    g_iAllocations = 0;
    g_iFailAt = at;
    // Made here and not through Build, so that the unique_ptr destroys it at the end of every
    // round, including the rounds that leave by continue. That runs the destructor on databases
    // built to different depths.
    auto db = std::make_unique<CDatabase>();
    // Disarmed before any check, so that a failure not yet used up cannot strike the calls below.
    g_iFailAt = 0;
    if (!db->IsConstructed()) {
      failures++;
      continue;
    }
    // A database that says it was made has every member.
    EXPECT_NE(nullptr, db->GetDbConfig()) << at;
    EXPECT_NE(nullptr, db->GetDbSorter()) << at;
    EXPECT_NE(nullptr, db->GetXmlTask()) << at;
    EXPECT_NE(nullptr, db->GetDbNotify()) << at;
    EXPECT_NE(nullptr, db->GetDbVersion()) << at;
    // Load was not called, so there is no dictionary: a lookup has to answer null, and the label
    // request on the next line has to hand back its fallback text.
    EXPECT_EQ(nullptr, db->LookupEdbid(DB_ID_XRESOLUTION)) << "a dictionary that was never opened";
    EXPECT_NE(nullptr, db->LabelGet("colortable", "fallback", -1)) << at;
    db->CreateTaskReportStatus("success", nullptr, true);
  }
  // Guards the sweep itself. If the database stopped allocating through the nothrow form, every
  // round would succeed and the test would prove nothing.
  EXPECT_GE(failures, 5);
  EXPECT_TRUE(Logged("OsMemNew failed..."));
}

TEST_F(Database, ReplyTaskCarriesTheTaskAndReplyNumbers) {
  CDatabase* db = Build();
  db->SetTaskId(3);
  db->SetReplyId(7);
  db->CreateTaskReportStatus("fail", nullptr, true);
  std::string text = db->GetXmlTask()->GetTaskBuffer();
  // The bytes number counts the whole text, its own line included: 91 for the opening line, 57 for
  // the status block and 8 for the closing line make 156. All three numbers are padded to 20
  // digits, so the length does not depend on their values.
  EXPECT_EQ(
      "<task bytes='00000000000000000156' id='00000000000000000003' reply='00000000000000000007'>\n"
      "\t<reportstatus>\n\t\t<status>fail</status>\n\t</reportstatus>\n"
      "</task>\n",
      text);
  // Making a reply does not use the numbers up; they remain set for whatever is sent next.
  EXPECT_EQ(3, db->GetTaskId());
  EXPECT_EQ(7, db->GetReplyId());
}

TEST_F(Database, MailboxGrowsByFourKilobytesBeyondTheMessage) {
  CDatabase* db = Build();
  EXPECT_EQ(nullptr, db->GetData(false));
  // Storing an empty text in a mailbox that has held nothing succeeds but leaves it without a
  // buffer, so reading still gives null and not an empty text.
  EXPECT_EQ(DB_STS_SUCCESS, db->SetData("", false));
  EXPECT_EQ(nullptr, db->GetData(false));
  std::string m100(100, 'a');
  ASSERT_EQ(DB_STS_SUCCESS, db->SetData(m100.c_str(), false));
  const char* first = db->GetData(false);
  EXPECT_EQ(m100, first);
  // 4,196 bytes: a text of 4,195 and its terminator still fit.
  std::string m4195(4195, 'b');
  ASSERT_EQ(DB_STS_SUCCESS, db->SetData(m4195.c_str(), false));
  // Both sides are character pointers, so this compares addresses: the longer text went into the
  // same buffer.
  EXPECT_EQ(first, db->GetData(false));
  // One character more needs 4,197 bytes with the terminator, which is over the 4,196 available,
  // so a new buffer is made. An earlier GetData pointer therefore does not lead to the new text.
  std::string m4196(4196, 'c');
  ASSERT_EQ(DB_STS_SUCCESS, db->SetData(m4196.c_str(), false));
  const char* second = db->GetData(false);
  EXPECT_NE(first, second);
  EXPECT_EQ(m4196, second);
  // The second buffer has 4,196 + 4,096 = 8,292 bytes, exactly enough for 8,291 characters and the
  // terminator, so the address stays the same again.
  std::string m8291(8291, 'd');
  ASSERT_EQ(DB_STS_SUCCESS, db->SetData(m8291.c_str(), false));
  EXPECT_EQ(second, db->GetData(false));
  EXPECT_EQ(m8291, db->GetData(false));
  // A null text empties the mailbox but keeps the buffer: the address is unchanged and the text
  // there is empty, unlike the null given before anything was stored.
  ASSERT_EQ(DB_STS_SUCCESS, db->SetData(nullptr, false));
  EXPECT_EQ(second, db->GetData(false));
  EXPECT_STREQ("", db->GetData(false));
  // Everything above was stored and read with false; asked with true, the answer is null.
  EXPECT_EQ(nullptr, db->GetData(true));
}

TEST_F(Database, StateWordRefusesStatesOutsideItsRange) {
  CDatabase* db = Build();
  // Both numbers are refused and logged with their value. The shared state word is then still
  // zero, so a refused state has not set some other bit.
  for (int state : {0, 17}) {
    db->SetDbState(state);
    EXPECT_TRUE(Logged("Unrecognized a_edbstate..." + std::to_string(state)));
  }
  EXPECT_EQ(0u, CDbDatum::ms_pdatumcommon->u32State.load());
  db->SetDbState(DB_STATE_SCAN);
  // Tested against zero and not against a fixed number, since TestDbState answers with a bit of
  // the state word and not with a plain one.
  EXPECT_NE(0u, db->TestDbState(DB_STATE_SCAN));
  db->ClearDbState(DB_STATE_SCAN);
  EXPECT_EQ(0u, db->TestDbState(DB_STATE_SCAN));
}

TEST_F(Database, FixCurrentAllVisitsOnceAndDoesNotNest) {
  CDatabase* db = Build();
  CountingRange* rule = AddRange(DB_ID_BRIGHTNESS, 0x4);
  CountingRange* other = AddRange(DB_ID_CONTRAST, 0x8);
  CountingRange* hidden = AddRange(DB_ID_THRESHOLD, 0x8, DB_ACCESS_UNDEFINED);
  // Makes the rule write to a second setting while the pass is running. A write normally asks for
  // a pass of its own, so this is what could start one inside the other; the counts of one below
  // show that it did not.
  rule->pdbdatumStore = other;
  db->FixCurrentAll(rule);
  EXPECT_EQ(1, rule->iFixCurrent);
  EXPECT_EQ(1, other->iFixCurrent);
  // A setting whose access is undefined is left out of the value pass, and of the access pass
  // further down.
  EXPECT_EQ(0, hidden->iFixCurrent);
  EXPECT_TRUE(rule->blInPass);
  // The flag that marks a running pass was seen by the rule and has to be cleared at the end, or
  // later passes would be taken for nested ones.
  EXPECT_EQ(0u, db->TestDbState(DB_STATE_FIXCURRENTALL));
  EXPECT_EQ(nullptr, CDbDatum::GetModified());
  // The rule's store went through.
  EXPECT_EQ(6, other->GetCurrentLong());
  db->FixAccessAll();
  EXPECT_EQ(1, rule->iFixAccess);
  EXPECT_EQ(0, hidden->iFixAccess);
}

TEST_F(Database, RestoreAllLeavesMetersAndDeviceFactsAlone) {
  CDatabase* db = Build();
  CountingRange* user = AddRange(DB_ID_BRIGHTNESS, 0x4);
  CountingRange* meter = AddRange(DB_ID_METERPAGECOUNT, DB_GROUP_METERS);
  CountingRange* fact = AddRange(DB_ID_FIRMWARE, DB_GROUP_DEVICE);
  // Remembered while every range still holds its starting 5; all three are then forced to 42. Only
  // the ordinary setting goes back to 5, because the meter and device groups are passed over.
  db->RememberAll();
  for (CountingRange* range : {user, meter, fact}) range->ForceCurrentLong(42);
  db->RestoreAll();
  EXPECT_EQ(5, user->GetCurrentLong());
  EXPECT_EQ(42, meter->GetCurrentLong());
  EXPECT_EQ(42, fact->GetCurrentLong());
  // Restoring is followed by one access pass and no value pass, so the rules that adjust values do
  // not run over the value just put back.
  EXPECT_EQ(1, user->iFixAccess);
  EXPECT_EQ(0, user->iFixCurrent);
}

TEST_F(Database, WindowBinsBinsAndWords) {
  // A window bin is the window times four plus the place of the camera bin, where colour rear is
  // the last place: 3 * 4 + 3 = 15.
  EXPECT_EQ(15, CDatabase::ComposeWindowBin(3, DB_BIN_COLOR_REAR));
  EXPECT_EQ(-1, CDatabase::ComposeWindowBin(3, DB_BIN_MACHINE));
  // Pairs outside the table give 0 or -1 depending on the pair, and 0 is a real window bin as
  // well. A caller should therefore know that the window and bin are in range before composing
  // them.
  EXPECT_EQ(0, CDatabase::ComposeWindowBin(9, DB_BIN_LAST));
  EXPECT_EQ(-1, CDatabase::ComposeWindowBin(10, DB_BIN_LAST));
  EXPECT_EQ(0, CDatabase::ComposeWindowBin(11, DB_BIN_COLOR_FRONT));
  // Eleven windows of four camera bins make 44 numbers, and each must survive being taken apart
  // and put together again. The outputs start at values that are no valid pair, so an output left
  // unwritten would show.
  for (int windowbin = 0; windowbin < 44; windowbin++) {
    EDBID_WINDOW window = -1;
    EDBBIN bin = DB_BIN_SEARCH;
    CDatabase::DecomposeWindowBin(windowbin, &window, &bin);
    EXPECT_EQ(windowbin, CDatabase::ComposeWindowBin(window, bin));
    EXPECT_EQ(bin, CDatabase::GetBinFromWindowBin(windowbin));
  }
  EDBID_WINDOW window = 0;
  EDBBIN bin = DB_BIN_SEARCH;
  // The last number: 43 / 4 gives window 10, and the remainder 3 is colour rear.
  CDatabase::DecomposeWindowBin(43, &window, &bin);
  EXPECT_EQ(10, window);
  EXPECT_EQ(DB_BIN_COLOR_REAR, bin);
  // The three helpers differ in what they change: the first swaps bitonal and colour and keeps the
  // side, the second swaps the side and keeps the image kind, the third swaps both. The machine
  // bin has no side and comes back unchanged.
  EXPECT_EQ(DB_BIN_COLOR_FRONT, CDatabase::GetBinSameSide(DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(DB_BIN_BITONAL_REAR, CDatabase::GetBinOtherSide(DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(DB_BIN_COLOR_REAR, CDatabase::GetBinOppositeImageSide(DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(DB_BIN_MACHINE, CDatabase::GetBinOtherSide(DB_BIN_MACHINE));
  EXPECT_STREQ("hidden", CDatabase::GetAccessTag(DB_ACCESS_READWRITEHIDDEN));
  EXPECT_STREQ("disabled", CDatabase::GetAccessTag(DB_ACCESS_READWRITEDISABLED));
  // A value outside the enumeration still gets a usable text, never null, and is logged with its
  // number. Context tags work alike: the machine bin is no camera and reads "badcamera".
  EXPECT_STREQ("undefined", CDatabase::GetAccessTag((EDBACCESS)9));
  EXPECT_TRUE(Logged("Unrecognized access...9"));
  EXPECT_STREQ("colorrear", CDatabase::GetContextTag(DB_BIN_COLOR_REAR));
  EXPECT_STREQ("badcamera", CDatabase::GetContextTag(DB_BIN_MACHINE));
  EXPECT_TRUE(CDatabase::IsCroppingBoxAllow(9));
  // Modes 8 and 7 are both refused, but 7 is also logged as unrecognized.
  EXPECT_FALSE(CDatabase::IsCroppingBoxAllow(8));
  EXPECT_FALSE(CDatabase::IsCroppingBoxAllow(7));
  EXPECT_TRUE(Logged("Unrecognized cropping mode...7"));
}

TEST_F(Database, FindersFallBackAndSupportTests) {
  CDatabase* db = Build();
  CountingRange* machine = AddRange(DB_ID_WINDOW, 0x1);
  CountingRange* readonlyHidden = AddRange(DB_ID_LANGUAGE, 0x1, DB_ACCESS_READONLYHIDDEN);
  CountingRange* hidden = AddRange(DB_ID_UNITS, 0x1, DB_ACCESS_HIDDEN);
  (void)readonlyHidden;
  (void)hidden;
  // Window bin 5 has no object of its own for this id, so the finder falls back to the one in the
  // machine bin. An id that is in neither place gives null.
  EXPECT_EQ(machine, db->FindInWindowBin(5, DB_ID_WINDOW));
  EXPECT_EQ(nullptr, db->FindInWindowBin(5, DB_ID_XRESOLUTION));
  // One past the last window bin, 43. A bad number gives null and does not fall back, although the
  // machine bin has this id.
  EXPECT_EQ(nullptr, db->FindInWindowBin(44, DB_ID_WINDOW));
  // FindDirect looks in exactly the bin it is given, so the search bin, which names no place, is
  // refused and logged.
  EXPECT_EQ(nullptr, db->FindDirect(DB_BIN_SEARCH, DB_ID_WINDOW));
  EXPECT_TRUE(Logged("Bad a_edbbin...0"));
  EXPECT_EQ(machine, db->FindDirect(DB_BIN_MACHINE, DB_ID_WINDOW));
  EXPECT_TRUE(db->IsIdSupported(DB_ID_WINDOW));
  EXPECT_FALSE(db->IsIdSupported(DB_ID_XRESOLUTION));
  // DB_ACCESS_READONLYHIDDEN does not count as hidden in this test, while DB_ACCESS_HIDDEN does.
  EXPECT_TRUE(db->IsIdSupportedAndNotHidden(DB_ID_LANGUAGE));
  EXPECT_FALSE(db->IsIdSupportedAndNotHidden(DB_ID_UNITS));
  EXPECT_FALSE(db->IsIdSupported((EDBID)315));
  EXPECT_EQ(100, db->RangeGetCurrentMax(machine));
  EXPECT_EQ(100, db->RangeGetDefaultMax(machine));
  // Asking a range for something that belongs to another type gives zero and logs the setting by
  // name, so callers need not check the type first but cannot tell such a zero from an empty list.
  EXPECT_EQ(0, db->EnumGetItemCount(machine));
  EXPECT_TRUE(Logged("TESTRANGE isn't a CENUM..."));
  EXPECT_EQ(0u, db->StringGetMaxLength(machine));
  EXPECT_TRUE(Logged("TESTRANGE isn't a CSTRING..."));
  EXPECT_STREQ("TESTRANGE", db->GetName(machine));
}

// A whole value list handed over item by item: the current or the default
// list in order, ended early when the reader says so; nothing from a
// setting that has no list.
TEST_F(Database, EnumVisitItemsHandsOverAWholeList) {
  CDatabase* db = Build();
  CDbEnum* list = AddEnum(DB_ID_XRESOLUTION, 5);
  // Brings the current list into line with the default one before an item is deleted. The delete
  // then touches the current list alone, so the two lists differ by 1002 and the visits below show
  // which one was read.
  db->ResetCurrent(list);
  ASSERT_EQ(OS_STS_SUCCESS, db->EnumDeleteItem(list, 1002));
  // Collects what the visit hands over. The visit takes a plain function and an untyped pointer,
  // so Take is static and gets its Reader back through that pointer.
  struct Reader {
    std::vector<int> items;
    size_t stopAfter;
    static bool Take(void* a_pv, int a_iItem) {
      Reader* reader = static_cast<Reader*>(a_pv);
      reader->items.push_back(a_iItem);
      // Answers after keeping the item: with stopAfter 2, the first answer is 1 < 2, go on, and
      // the second is 2 < 2, stop, so two items are collected. A limit of 100 is never reached by
      // five items.
      return reader->items.size() < reader->stopAfter;
    }
  };
  Reader current = {{}, 100}, defaults = {{}, 100}, stopped = {{}, 2};
  EXPECT_TRUE(db->EnumVisitItems(list, false, Reader::Take, &current));
  EXPECT_EQ((std::vector<int>{1000, 1001, 1003, 1004}), current.items);
  EXPECT_TRUE(db->EnumVisitItems(list, true, Reader::Take, &defaults));
  EXPECT_EQ((std::vector<int>{1000, 1001, 1002, 1003, 1004}), defaults.items);
  // False means that the reader ended the visit. A setting without a list gives true below, since
  // nothing was cut short.
  EXPECT_FALSE(db->EnumVisitItems(list, true, Reader::Take, &stopped));
  EXPECT_EQ((std::vector<int>{1000, 1001}), stopped.items);
  Reader none = {{}, 100};
  EXPECT_TRUE(db->EnumVisitItems(AddRange(DB_ID_BRIGHTNESS, 0x1), false, Reader::Take, &none));
  EXPECT_TRUE(none.items.empty());
}

TEST_F(Database, ModelNamesThatDoNotFitAreRefusedWhole) {
  CDatabase* db = Build();
  char text[DB_MODEL_NAME_SIZE];
  EXPECT_EQ(DB_STS_SUCCESS, db->SetModelName(DB_FIRMWARE_ADF, "simduplex"));
  // With the terminator, 31 characters take 32 bytes and fit; 32 characters do not. A name that is
  // too long is refused without being shortened, and the earlier name stays.
  std::string longest(31, 'm');
  EXPECT_EQ(DB_STS_SUCCESS, db->SetWire(DB_FIRMWARE_FLATBED, longest.c_str()));
  EXPECT_EQ(DB_STS_SUCCESS, db->GetWire(DB_FIRMWARE_FLATBED, text, sizeof text));
  EXPECT_EQ(longest, text);
  std::string tooLong(32, 'x');
  EXPECT_EQ(DB_STS_BADVALUE, db->SetModelName(DB_FIRMWARE_ADF, tooLong.c_str()));
  EXPECT_EQ(DB_STS_SUCCESS, db->GetModelName(DB_FIRMWARE_ADF, text, sizeof text));
  EXPECT_STREQ("simduplex", text);
  // Storing the wire text for the flatbed left its model name empty: the two texts are kept apart,
  // and so are the two halves.
  EXPECT_EQ(DB_STS_SUCCESS, db->GetModelName(DB_FIRMWARE_FLATBED, text, sizeof text));
  EXPECT_STREQ("", text);
}

// A copy is the whole text or an empty one: a buffer too small for it and
// a half outside the table leave nothing of the text.
TEST_F(Database, CopiesOfAModelNameAreWholeOrEmpty) {
  CDatabase* db = Build();
  ASSERT_EQ(DB_STS_SUCCESS, db->SetModelName(DB_FIRMWARE_ADF, "simduplex"));
  ASSERT_EQ(DB_STS_SUCCESS, db->SetWire(DB_FIRMWARE_ADF, "usb"));
  // The size has to cover the terminator: "simduplex" needs 10 bytes and "usb" needs 4. So 9 is
  // too small for the name but enough for the wire, and 3 is too small for both. DB_FIRMWARE_COUNT
  // is no half, whatever the size.
  const struct {
    EDBID_FIRMWARE edbidfirmware;
    size_t u64Size;
    EDBSTS edbstsName, edbstsWire;
    const char* szName;
    const char* szWire;
  } cases[] = {
      {DB_FIRMWARE_ADF, 10, DB_STS_SUCCESS, DB_STS_SUCCESS, "simduplex", "usb"},
      {DB_FIRMWARE_ADF, 9, DB_STS_BADVALUE, DB_STS_SUCCESS, "", "usb"},
      {DB_FIRMWARE_ADF, 3, DB_STS_BADVALUE, DB_STS_BADVALUE, "", ""},
      {DB_FIRMWARE_COUNT, 32, DB_STS_BADARGUMENT, DB_STS_BADARGUMENT, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.edbidfirmware) + " " + std::to_string(c.u64Size));
    char name[DB_MODEL_NAME_SIZE], wire[DB_MODEL_NAME_SIZE];
    // Filled with a visible character first, so the empty text expected after a failure has to be
    // written by the call and cannot be left over from the stack.
    memset(name, '?', sizeof name);
    memset(wire, '?', sizeof wire);
    EXPECT_EQ(c.edbstsName, db->GetModelName(c.edbidfirmware, name, c.u64Size));
    EXPECT_EQ(c.edbstsWire, db->GetWire(c.edbidfirmware, wire, c.u64Size));
    EXPECT_STREQ(c.szName, name);
    EXPECT_STREQ(c.szWire, wire);
  }
  EXPECT_EQ(DB_STS_BADARGUMENT, db->GetModelName(DB_FIRMWARE_ADF, nullptr, 32));
}

TEST_F(Database, ForwardersReachTheMembers) {
  CDatabase* db = Build();
  db->ConfigEnumAdd("imageformat", "rgb_24", DB_CONFIG_TARGET_SCANNER);
  db->ConfigEnumAdd("imageformat", "bw", DB_CONFIG_TARGET_SCANNER);
  // The list does not keep the order of adding: "bw" was added second and comes first, with
  // "rgb_24" after it.
  EXPECT_STREQ("bw", db->ConfigEnumGetFirst("imageformat", DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(db->ConfigEnumExists("imageformat", "rgb_24", DB_CONFIG_TARGET_SCANNER));
  // The setting objects ask the same store about the model.
  const DbModelQueries* model = CDbDatum::GetModelQueries();
  ASSERT_NE(nullptr, model);
  // The queries are plain functions that take the database as their first argument, and they must
  // see what was added through the database itself.
  EXPECT_TRUE(model->pfnConfigEnumExists(db, "imageformat", "bw", DB_CONFIG_TARGET_SCANNER));
  EXPECT_STREQ("rgb_24", model->pfnConfigEnumGetNext(db, "imageformat", "bw", DB_CONFIG_TARGET_SCANNER));
  EXPECT_FALSE(model->pfnConfigExists(db, "duplex", DB_CONFIG_TARGET_SCANNER));
  // No profile list behind the database yet: saving without a name fails.
  EXPECT_EQ(DB_STS_FAIL, db->ProfileCreate("", nullptr));
  // No sorting feature before a scanner reported one: an empty text, and
  // any sorter block applies to nothing.
  const char* sorter = db->SorterGetXml(DB_GROUP_SORTALL, false);
  ASSERT_NE(nullptr, sorter);
  EXPECT_STREQ("", sorter);
  // The text belongs to the caller, even when it is empty, and has to be given back with
  // OsMemFree.
  OsMemFree(sorter);
  EXPECT_TRUE(db->SorterSetXml(DB_GROUP_SORTALL, nullptr, true));
  EXPECT_TRUE(db->SorterSetXml(DB_GROUP_SORTALL, "<sortbarcode/>", false));
}

TEST_F(Database, LoadOpensTheLibrarysDictionaryAndLabelsFollow) {
  UseLibrary();
  COsLocale locale;
  // Chosen before the dictionary is loaded, because the labels compared below are English texts.
  locale.SetLanguage(OS_LANGUAGE_EN_USA);
  CDatabase* db = Build();
  ASSERT_TRUE(db->IsConstructed());
  EXPECT_EQ(DB_STS_BADARGUMENT, db->LoadLookup((EDBAPI)2, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal"));
  EXPECT_TRUE(Logged("Unrecognized API...2 1"));
  // The refused interface opened nothing, so a lookup still finds no dictionary until Load
  // succeeds.
  EXPECT_EQ(nullptr, db->LookupEdbid(DB_ID_COLORTABLE));
  ASSERT_EQ(DB_STS_SUCCESS, db->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));

  DbLookup2* colortable = db->LookupEdbid(DB_ID_COLORTABLE);
  // An ASSERT, since the lines below read through this pointer. Lookups by id, by word and by
  // driver word, and the setting object itself, must all give this one record, so that a label
  // changed once is seen everywhere.
  ASSERT_NE(nullptr, colortable);
  EXPECT_STREQ("colortable", colortable->szLexicon);
  EXPECT_EQ(colortable, db->LookupLexicon("colortable"));
  EXPECT_EQ(colortable, db->LookupDriverLexicon("colortable"));
  EXPECT_EQ(colortable, CDbDatum::DbDatumFind(0, DB_ID_COLORTABLE, DB_BIN_SEARCH)->GetLookup2())
      << "the setting objects point at their records";
  // Three ways to an entry: by value, by position and by word. Value 3 is "file01", position 1
  // holds value 4, and "file03" has value 5.
  EXPECT_STREQ("file01", db->LookupDbEnum(colortable, 3)->szLexicon);
  EXPECT_EQ(4u, db->LookupDbEnumIndex(colortable, 1)->u32Value);
  EXPECT_EQ(5u, db->LookupLexiconEnum(colortable, "file03")->u32Value);
  // Settings that the device never hears of carry no device word.
  for (EDBID id : {DB_ID_ACDLEARNMODE, DB_ID_COLORTABLEDEFAULT, DB_ID_DEVICEDLL, DB_ID_ZIBRO, DB_ID_METERLAMP,
                   DB_ID_METERPAGECOUNTPLATEN}) {
    ASSERT_NE(nullptr, db->LookupEdbid(id)) << id;
    EXPECT_STREQ("", db->LookupEdbid(id)->szLexicon) << id;
  }

  // The scanner's colour tables and dropout entries name the values they
  // stand for; the head entry of the colour tables and numbers up to 2 are
  // passed over.
  DbColorTableHeader* tables = db->DeviceGetColorTableHeader();
  tables->aentry[0] = DbColorTableEntry{"", "(unknown)", 0, 5, "(unknown)"};
  tables->aentry[1] = DbColorTableEntry{"", "Pictures", 3, 0, "Scanner pictures"};
  DbEcdoHeader* ecdo = db->DeviceGetEcdoHeader();
  ecdo->aentry[0] = DbEcdoEntry{2, "(none)", "(none)", "No dropout", "normal"};
  ecdo->aentry[1] = DbEcdoEntry{62, "red", "red", "Scanner red", "normal"};
  // Labels are carried from the scanner's tables into the dictionary here, so the tables have to
  // be filled first. Value 3 takes the scanner's text, and value 4, which no entry names, keeps
  // the dictionary's own.
  ASSERT_EQ(OS_STS_SUCCESS, db->UpdateLabels());
  EXPECT_STREQ("Colour table", colortable->szLabel);
  EXPECT_STREQ("Scanner pictures", db->LookupDbEnum(colortable, 3)->szLabel);
  EXPECT_STREQ("Text", db->LookupDbEnum(colortable, 4)->szLabel);
  DbLookup2* dropout = db->LookupEdbid(DB_ID_ECDO);
  EXPECT_STREQ("Scanner red", db->LookupDbEnum(dropout, 62)->szLabel);
  // Entry 2 had a text of its own in the scanner's table, and it must not have reached the
  // dictionary.
  EXPECT_STRNE("No dropout", db->LookupDbEnum(dropout, 2)->szLabel);

  EXPECT_STREQ("Colour table", db->LabelGet("colortable", "fallback", -1));
  EXPECT_STREQ("fallback", db->LabelGet("no_such_label", "fallback", -1));
  db->GetDbVersion()->SetVersionDriver("1.0.0.0");
  EXPECT_STREQ("1.0.0.0", db->GetDbVersion()->GetVersionDriver());
}

TEST_F(Database, SharedRecordsStartEmptyAndStayWithTheDatabase) {
  CDatabase* db = Build();
  ASSERT_TRUE(db->IsConstructed());
  EXPECT_EQ(0u, db->DeviceGetColorTableHeader()->aentry[0].u32Value);
  EXPECT_STREQ("", db->DeviceGetEcdoHeader()->aentry[0].szName);
  EXPECT_STREQ("", db->DeviceGetEcdoCustomHeader()->aentry[0].szName);
  EXPECT_STREQ("", db->GetEcdoCustomSettings()->szEcdo);
  EXPECT_STREQ("", db->GetDebug()->szLogging);
  EXPECT_STREQ("", db->GetSimulation()->aflag[0].szId);
  // Writers fill whole tables: the last of each is theirs to write.
  snprintf(db->DeviceGetEcdoHeader()->aentry[DB_ECDO_ENTRIES - 1].szLabel, 1024, "%s", "last");
  snprintf(db->DeviceGetEcdoCustomHeader()->aentry[DB_ECDO_CUSTOM_ENTRIES - 1].szType, 64, "%s", "discovery");
  snprintf(db->GetSimulation()->aflag[DB_SIMULATION_FLAGS - 1].szText, 1024, "%s", "flag");
  db->DeviceGetColorTableHeader()->aentry[DB_COLORTABLE_ENTRIES - 1].u32Value = 9;
  // The same address comes back on every call, so what one caller writes is what the next one
  // reads.
  EXPECT_EQ(db->DeviceGetEcdoHeader(), db->DeviceGetEcdoHeader());
  // Reads one entry beyond the last flag, so the array has to hold DB_SIMULATION_FLAGS + 1
  // entries. A reader can walk the flags until it meets the empty id.
  EXPECT_STREQ("", db->GetSimulation()->aflag[DB_SIMULATION_FLAGS].szId) << "an empty id follows the last flag";
}

}  // namespace
