// Enumerated settings: the two lists, their growth, reset, validation, the
// model's constraint on the default list and the device XML.
#include <gtest/gtest.h>

#include <string>

#include "tests/db/test_dbcatalogue_support.h"

namespace {

// Drives enumerated datums of the shared catalogue through adds, deletions, resets, validation,
// model constraints and XML output. Many tests start from Empty(), which hands back one
// machine-bin datum with bare lists and no marks, so what they read afterwards comes from their
// own steps. The change marks are shared by the catalogue, so a test clears them right before the
// step it judges. DbEnumModel adds scripted model answers on top, and its tests let FixDefault
// rewrite the default list from them.
class DbEnum : public dbtest::CatalogueTest {
 protected:
  // An accessible enumerated datum of the machine bin with empty lists.
  CDbEnum* Empty() {
    CDbEnum* e = Enum(DB_ID_WINDOW, DB_BIN_MACHINE);
    e->DeleteAllCurrentItems();
    e->DeleteAllDefaultItems();
    // Comes last, so that any mark the two deletions leave is not taken for one set by the test.
    ClearMarks();
    return e;
  }
  // Runs with the allocator gone, so that any growth fails.
  template <class F>
  void WithoutMemory(F a_f) {
    COsMem* saved = g_posmem;
    g_posmem = nullptr;
    a_f();
    // An ASSERT that fails inside a_f returns from a_f alone, so the allocator is still put back
    // before the test goes on.
    g_posmem = saved;
  }
};

TEST_F(DbEnum, DuplicateAddChangesNothing) {
  CDbEnum* e = Empty();
  e->AddCurrentItem(5);
  e->AddCurrentItem(7);
  ClearMarks();
  EXPECT_EQ(OS_STS_SUCCESS, e->AddCurrentItem(5));
  EXPECT_EQ(2, e->GetCurrentItemCount());
  EXPECT_EQ(5, e->GetCurrentItem(0));
  EXPECT_EQ(7, e->GetCurrentItem(1));
  EXPECT_FALSE(Marked(DB_NOTIFY_CONSTRAINT, e));
  // A value that is new does set the mark, which shows that its absence above is due to the
  // duplicate.
  e->AddCurrentItem(9);
  EXPECT_TRUE(Marked(DB_NOTIFY_CONSTRAINT, e));
}

// The list grows while one free item is left: the 16th item moves an inline
// list to 272, the 272nd to 528.  Growth is seen by taking the allocator
// away: the adds that need no growth still succeed.
TEST_F(DbEnum, SixteenthItemMovesTheListTo272) {
  CDbEnum* e = Empty();
  WithoutMemory([&] {
    // Items 0 to 14 take 15 of the 16 inline places. The next add would leave none free, so it has
    // to grow first and fails.
    for (int i = 0; i < 15; i++) EXPECT_EQ(OS_STS_SUCCESS, e->AddCurrentItem(i));
    EXPECT_EQ((EOSSTS)DB_STS_FAIL, e->AddCurrentItem(15));
  });
  EXPECT_TRUE(Logged("OsMemAlloc failed..."));
  // A failed growth leaves the list as it was: the count stays 15, the last item is still 14, and
  // the same add succeeds once there is memory.
  EXPECT_EQ(15, e->GetCurrentItemCount());
  EXPECT_EQ(14, e->GetCurrentItem(14));
  EXPECT_EQ(OS_STS_SUCCESS, e->AddCurrentItem(15));
  WithoutMemory([&] {
    // The count is 16 here, so adding 16 to 270 brings it to 271 of 272 places without growth.
    // Value 271 would be the 272nd item and needs the next size.
    for (int i = 16; i < 271; i++) ASSERT_EQ(OS_STS_SUCCESS, e->AddCurrentItem(i));
    EXPECT_EQ((EOSSTS)DB_STS_FAIL, e->AddCurrentItem(271));
  });
  EXPECT_EQ(271, e->GetCurrentItemCount());
  for (int i = 0; i < 271; i++) ASSERT_EQ(i, e->GetCurrentItem(i));
  EXPECT_EQ(OS_STS_SUCCESS, e->AddCurrentItem(271));
  EXPECT_EQ(272, e->GetCurrentItemCount());
  // The default list grows the same way.
  WithoutMemory([&] {
    // The default list is still empty here, as the growth of the current list does not touch it,
    // so its limit is again the 16th item.
    for (int i = 0; i < 15; i++) EXPECT_EQ(OS_STS_SUCCESS, e->AddDefaultItem(i));
    EXPECT_EQ((EOSSTS)DB_STS_FAIL, e->AddDefaultItem(15));
  });
}

TEST_F(DbEnum, ItemOutsideTheListReadsThree) {
  CDbEnum* e = Empty();
  e->AddCurrentItem(100);
  // With one item stored, 1 is the first index past the count. The answer 3 looks just like a
  // stored 3, so a caller has to check the index against the count first.
  for (int index : {-1, 1, 16, 1000}) EXPECT_EQ(3, e->GetCurrentItem(index)) << index;
  EXPECT_EQ(3, e->GetDefaultItem(0));
}

TEST_F(DbEnum, DeletingTheCurrentValueSelectsTheFirstRemaining) {
  CDbEnum* e = Empty();
  for (int item : {10, 20, 30}) e->AddCurrentItem(item);
  e->SetCurrentLong(20);
  ClearMarks();
  // 20 lies between 10 and 30, so ending on 10 proves that the first item of the list is taken and
  // not the neighbour that moved up.
  e->DeleteCurrentItem(20);
  EXPECT_EQ(10, e->GetCurrentLong());
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, e));
  EXPECT_TRUE(Marked(DB_NOTIFY_CONSTRAINT, e));
  EXPECT_EQ(2, e->GetCurrentItemCount());
  // The gap is closed: 30 moves from index 2 to index 1 and the order is kept.
  EXPECT_EQ(30, e->GetCurrentItem(1));
  EXPECT_EQ(3, e->GetCurrentItem(2));  // the freed item is zero, outside the count
  // 30 goes first while 10 is the current value. Deleting 10 then empties the list, and with
  // nothing left to select the value becomes 0.
  e->DeleteCurrentItem(30);
  e->DeleteCurrentItem(10);
  EXPECT_EQ(0, e->GetCurrentLong());
  EXPECT_EQ(0, e->GetCurrentItemCount());
  ClearMarks();
  // Deleting a value that is not in the list counts as success and marks nothing, like a duplicate
  // add.
  EXPECT_EQ(OS_STS_SUCCESS, e->DeleteCurrentItem(99));
  EXPECT_FALSE(Marked(DB_NOTIFY_CONSTRAINT, e));
}

TEST_F(DbEnum, DeletingTheDefaultValueMovesTheDefault) {
  CDbEnum* e = Empty();
  for (int item : {10, 20}) e->AddDefaultItem(item);
  e->SetDefaultLong(10);
  ClearMarks();
  e->DeleteDefaultItem(10);
  EXPECT_EQ(20, e->GetDefaultLong());
  e->DeleteDefaultItem(20);
  EXPECT_EQ(0, e->GetDefaultLong());
  // Unlike an edit of the current list, deletions from the default list set no constraint mark.
  EXPECT_FALSE(Marked(DB_NOTIFY_CONSTRAINT, e));
}

TEST_F(DbEnum, ResetTakesTheWholeDefaultList) {
  CDbEnum* e = Empty();
  // 40 items exceed the 16 inline places, so the reset cannot fit them into the small storage of
  // the current list.
  for (int i = 0; i < 40; i++) e->AddDefaultItem(100 + i);
  e->AddCurrentItem(1);
  e->AddCurrentItem(2);
  e->SetDefaultLong(120);
  e->SetCurrentLong(1);
  ClearMarks();
  e->Reset();
  EXPECT_EQ(120, e->GetCurrentLong());
  ASSERT_EQ(40, e->GetCurrentItemCount());
  for (int i = 0; i < 40; i++) EXPECT_EQ(100 + i, e->GetCurrentItem(i));
  EXPECT_TRUE(Marked(DB_NOTIFY_CONSTRAINT, e));
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, e));
  // A list that was replaced whole still grows as it should.
  EXPECT_EQ(OS_STS_SUCCESS, e->AddCurrentItem(999));
  EXPECT_EQ(41, e->GetCurrentItemCount());
}

TEST_F(DbEnum, FixDefaultResetSetsNoMarkAndFillsTheProfileContainer) {
  CDbEnum* e = Empty();
  for (int item : {4, 5, 6}) e->AddDefaultItem(item);
  e->SetDefaultLong(5);
  CDbEnum* container = e->NewProfileContainer();
  ASSERT_NE(nullptr, container);
  EXPECT_EQ(container, e->NewProfileContainer());
  ClearMarks();
  dbtest::CallbackLog log;
  e->RegisterCallback(DB_CALLBACK_SETLONG, dbtest::CallbackLog::Record, &log);
  // Value and list are taken from the defaults as in Reset, but without marks. The SETLONG
  // callback still runs, once, and the profile container receives the three items too.
  e->FixDefaultReset();
  EXPECT_EQ(5, e->GetCurrentLong());
  EXPECT_EQ(1, log.iCalls);
  EXPECT_EQ(3, e->GetCurrentItemCount());
  EXPECT_EQ(3, container->GetCurrentItemCount());
  // Together the two queries cover every kind of mark, and neither may find a datum.
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_ALL & ~DB_NOTIFY_CONSTRAINT));
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_CONSTRAINT));
}

// A reset to the defaults that needs larger storage for the current list
// allocates it once; the copy uses it.
TEST_F(DbEnum, FixDefaultResetAllocatesTheLargerListOnce) {
  CDbEnum* e = Empty();
  for (int i = 0; i < 40; i++) e->AddDefaultItem(100 + i);
  e->AddCurrentItem(1);
  e->AddCurrentItem(2);
  auto allocations = [this] {
    const std::string text = LogText();
    int count = 0;
    // Each search starts one character after the last hit, so every allocation line in the log is
    // counted once.
    for (size_t at = text.find("+   AD:"); at != std::string::npos; at = text.find("+   AD:", at + 1)) count++;
    return count;
  };
  m_log->SetDebugLevel(1);
  // The log may already hold allocation lines, so only the difference between the two counts
  // belongs to the reset.
  const int before = allocations();
  e->FixDefaultReset();
  const int after = allocations();
  m_log->SetDebugLevel(0);
  EXPECT_EQ(1, after - before);
  ASSERT_EQ(40, e->GetCurrentItemCount());
  for (int i = 0; i < 40; i++) EXPECT_EQ(100 + i, e->GetCurrentItem(i));
}

TEST_F(DbEnum, CompareAndValidate) {
  CDbEnum* e = Enum(DB_ID_XRESOLUTION, DB_BIN_MACHINE);  // 100, 200, 300, 600
  // True needs two different values that are both in the list: 200 and 300 differ and are listed,
  // while 250 is not listed.
  EXPECT_FALSE(e->Compare(200, 200));
  EXPECT_TRUE(e->Compare(200, 300));
  EXPECT_FALSE(e->Compare(200, 250));
  struct Case {
    EDBACCESS access;
    bool blProfileLoad;
    int iValue;
    int iStatus;
  } cases[] = {{DB_ACCESS_READWRITE, false, 300, 0},  {DB_ACCESS_READWRITE, false, 250, 4},
               {DB_ACCESS_HIDDEN, false, 300, 14},    {DB_ACCESS_READONLY, false, 300, 14},
               {DB_ACCESS_READONLY, true, 300, 0},    {DB_ACCESS_READONLY, true, 250, 4}};
  for (const Case& c : cases) {
    e->SetAccess(c.access);
    // Loading a profile lifts the refusal of a read-only datum but not the check against the list:
    // 300 then gives 0 instead of 14, and 250 still gives 4.
    if (c.blProfileLoad) CDbDatum::SetDbState(DB_STATE_PROFILELOAD);
    EXPECT_EQ(c.iStatus, e->Validate(3, c.iValue)) << c.access << " " << c.iValue;
    // The state word belongs to the whole database, so a bit left set would carry over into later
    // checks.
    CDbDatum::ClearDbState(DB_STATE_PROFILELOAD);
  }
}

class DbEnumModel : public DbEnum {
 protected:
  void SetUp() override {
    DbEnum::SetUp();
    CDbDatum::SetModelQueries(&dbtest::kModelQueries);
    dbtest::g_model.lists["imageformat"] = {"bw", "rgb_24"};
    // With this key the rear cameras stay usable; the last model test erases it to see one become
    // undefined.
    dbtest::g_model.keys.insert("duplex");
  }
  // The resolution datum, its lists 100 200 300 600 and default 300.
  CDbEnum* Resolution() {
    CDbEnum* e = Enum(DB_ID_XRESOLUTION, DB_BIN_MACHINE);
    e->SetDefaultLong(300);
    return e;
  }
  static std::vector<int> Defaults(CDbEnum* a_e) {
    std::vector<int> items;
    for (int i = 0; i < a_e->GetDefaultItemCount(); i++) items.push_back(a_e->GetDefaultItem(i));
    return items;
  }
};

TEST_F(DbEnumModel, ConstrainKeepsTheModelsValuesInItsOrder) {
  dbtest::g_model.lists["app_resolution_action"] = {"constrain"};
  // Matched against 100, 200, 300 and 600, the values 600 and 100 remain in the model's order, and
  // 150 is dropped because the datum never offered it.
  dbtest::g_model.lists["app_resolution"] = {"600", "100", "150"};
  CDbEnum* e = Resolution();
  e->FixDefault();
  EXPECT_EQ((std::vector<int>{600, 100}), Defaults(e));
  EXPECT_EQ(600, e->GetDefaultLong());  // 300 was dropped: the first item
  EXPECT_EQ(600, e->GetCurrentLong());  // and the lists were reset to it
  EXPECT_EQ(2, e->GetCurrentItemCount());
}

TEST_F(DbEnumModel, ConstrainWithNothingInCommonKeepsTheCurrentList) {
  dbtest::g_model.lists["app_resolution_action"] = {"constrain"};
  dbtest::g_model.lists["app_resolution"] = {"150"};
  CDbEnum* e = Resolution();
  e->FixDefault();
  EXPECT_EQ((std::vector<int>{100, 200, 300, 600}), Defaults(e));
  EXPECT_EQ(300, e->GetDefaultLong());
}

TEST_F(DbEnumModel, RemoveEveryItemLeavesTheDefaultThree) {
  dbtest::g_model.lists["app_resolution_action"] = {"remove"};
  // Removal, unlike constrain, may empty the list. The default then becomes 3, the same number
  // that reading an item of an empty list gives.
  dbtest::g_model.lists["app_resolution"] = {"100", "200", "300", "600"};
  CDbEnum* e = Resolution();
  e->FixDefault();
  EXPECT_EQ(0, e->GetDefaultItemCount());
  EXPECT_EQ(3, e->GetDefaultLong());
}

TEST_F(DbEnumModel, RemoveTakesOutTheNamedValues) {
  dbtest::g_model.lists["app_resolution_action"] = {"remove"};
  // The word none matches no item and is passed over. The default 300 survives the removal of 200,
  // so it is not moved.
  dbtest::g_model.lists["app_resolution"] = {"200", "none"};
  CDbEnum* e = Resolution();
  e->FixDefault();
  EXPECT_EQ((std::vector<int>{100, 300, 600}), Defaults(e));
  EXPECT_EQ(300, e->GetDefaultLong());
}

TEST_F(DbEnumModel, WithoutAnActionOnlyTheCameraRuleApplies) {
  CDbEnum* e = Resolution();
  // 100 differs from the default 300, so a reset of the lists would show as a changed current
  // value.
  e->SetCurrentLong(100);
  e->FixDefault();
  EXPECT_EQ(4, e->GetDefaultItemCount());
  EXPECT_EQ(100, e->GetCurrentLong());
  EXPECT_EQ(300, e->GetDefaultLong());
  dbtest::g_model.keys.erase("duplex");
  CDbEnum* rear = Enum(DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR);
  rear->FixDefault();
  EXPECT_EQ(DB_ACCESS_UNDEFINED, rear->GetAccess());
}

TEST_F(DbEnum, MakeXmlWritesTheValuesWord) {
  CDbEnum* e = Enum(DB_ID_IMAGEFORMAT, DB_BIN_COLOR_FRONT);
  StartXml();
  e->MakeXml(2, DB_DEVICEDATA_ZIBRO);
  e->MakeXml(0, DB_DEVICEDATA_FWADF);  // not for this target
  e->MakeXml(7, DB_DEVICEDATA_ZIBRO);  // no such value
  std::string xml = FinishXml();
  EXPECT_NE(std::string::npos, xml.find("<imageformat>rgb_24</imageformat>"));
  EXPECT_EQ(std::string::npos, xml.find("<imageformat>bw</imageformat>"));
  EXPECT_TRUE(Logged("Can't find 7 in imageformat"));
  EXPECT_EQ(0, XmlLint(xml)) << xml;
  // A datum built without a lookup table has no words for its values; it logs this and returns.
  CDbEnum bare(false);
  bare.MakeXml(1, DB_DEVICEDATA_ZIBRO);
  EXPECT_TRUE(Logged("pdblookup2 is NULL..."));
}

TEST_F(DbEnum, MatchAcrossBins) {
  EXPECT_TRUE(Enum(DB_ID_XRESOLUTION, DB_BIN_MACHINE)->MatchAcrossBins());
  CDbEnum* front = Enum(DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT);
  ClearMarks();
  EXPECT_TRUE(front->MatchAcrossBins());
  // A pending list change in any supported camera bin.
  Enum(DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR)->AddCurrentItem(1200);
  // The added item sets a constraint mark, and that alone is enough for a mismatch; once the marks
  // are cleared, the counts 5 and 4 still differ.
  EXPECT_FALSE(front->MatchAcrossBins());
  ClearMarks();
  EXPECT_FALSE(front->MatchAcrossBins());  // counts now differ
  // An undefined bin is left out of the comparison, so its fifth item no longer matters.
  Enum(DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR)->SetAccess(DB_ACCESS_UNDEFINED);
  EXPECT_TRUE(front->MatchAcrossBins());
  // Same counts, different items.
  CDbEnum* rear = Enum(DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR);
  // One item out and one in keeps the count at 4, so only a comparison of the items themselves can
  // find the difference.
  rear->DeleteCurrentItem(600);
  rear->AddCurrentItem(1200);
  ClearMarks();
  EXPECT_FALSE(front->MatchAcrossBins());
}

}  // namespace
