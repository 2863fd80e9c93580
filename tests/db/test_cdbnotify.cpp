// The change marks: what each table records, the counts, and the scan order.
#include <gtest/gtest.h>

#include "tests/db/test_dbcatalogue_support.h"

namespace {

// Marks datums as changed by kind and reads the marks back in three ways: by key with Get, by
// count, and by a GetFirst/GetNext walk. SetUp empties the marks after the base fixture is ready,
// so the counts and walks start from nothing but what a test sets itself. Walk gathers the datums
// in scan order, and the tests compare pointers, which checks both who is marked and in what
// order.
class DbNotify : public dbtest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    ClearMarks();
  }
  static std::vector<CDbDatum*> Walk(unsigned int a_kind) {
    std::vector<CDbDatum*> seen;
    for (CDbDatum* d = Notify()->GetFirst(a_kind); d; d = Notify()->GetNext(a_kind, d)) seen.push_back(d);
    return seen;
  }
};

TEST_F(DbNotify, SidesCountFollowsTheEntries) {
  CDbDatum* d = Find(0, DB_ID_BRIGHTNESS, DB_BIN_BITONAL_FRONT);
  Notify()->Set(DB_NOTIFY_SIDES, d);
  // Marking the same datum again must not count twice: the count stays 1 after both calls.
  Notify()->Set(DB_NOTIFY_SIDES, d);
  EXPECT_EQ(1u, Notify()->GetSidesCount());
  // Contrast was never marked, so this reset finds nothing to clear and must leave the count for
  // brightness at 1.
  Notify()->Reset(DB_NOTIFY_SIDES, Find(0, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT));
  EXPECT_EQ(1u, Notify()->GetSidesCount());
  Notify()->Reset(DB_NOTIFY_SIDES, d);
  EXPECT_EQ(0u, Notify()->GetSidesCount());
  // The entry is already gone. The count is unsigned, so a second decrement would wrap to a huge
  // number instead of staying 0.
  Notify()->Reset(DB_NOTIFY_SIDES, d);
  EXPECT_EQ(0u, Notify()->GetSidesCount());
  // One entry per setting: another bin of the same setting takes it over.
  Notify()->Set(DB_NOTIFY_IMAGES, d);
  Notify()->Set(DB_NOTIFY_IMAGES, Find(0, DB_ID_BRIGHTNESS, DB_BIN_COLOR_REAR));
  EXPECT_EQ(1u, Notify()->GetImagesCount());
  // Window 9 and bin 1 belong to neither datum, yet the entry is found: for this kind the
  // setting's id alone is the key.
  EXPECT_EQ(Find(0, DB_ID_BRIGHTNESS, DB_BIN_COLOR_REAR), Notify()->Get(DB_NOTIFY_IMAGES, 9, 1, DB_ID_BRIGHTNESS));
}

TEST_F(DbNotify, AccessAndConstraintRecordTheWindowZeroDatum) {
  CDbDatum* proxy = Find(3 - 1, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT);  // window 2
  CDbDatum* base = Find(0, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT);
  // Without a datum of its own in window 2, proxy and base could be the same pointer and the
  // checks below would prove nothing.
  ASSERT_EQ(2, proxy->GetWindow());
  // One call records three kinds: access and constraint go to the window-0 datum, while the value
  // mark stays with window 2.
  Notify()->Set(DB_NOTIFY_ACCESS | DB_NOTIFY_CONSTRAINT | DB_NOTIFY_VALUE, proxy);
  EXPECT_EQ(base, Notify()->Get(DB_NOTIFY_ACCESS, 2, DB_BIN_COLOR_FRONT, DB_ID_FRAMEWIDTH));
  EXPECT_EQ(base, Notify()->Get(DB_NOTIFY_CONSTRAINT, 0, DB_BIN_COLOR_FRONT, DB_ID_FRAMEWIDTH));
  EXPECT_EQ(proxy, Notify()->Get(DB_NOTIFY_VALUE, 2, DB_BIN_COLOR_FRONT, DB_ID_FRAMEWIDTH));
  EXPECT_EQ(nullptr, Notify()->Get(DB_NOTIFY_VALUE, 0, DB_BIN_COLOR_FRONT, DB_ID_FRAMEWIDTH));
}

TEST_F(DbNotify, UndefinedAccessRecordsNothing) {
  CDbDatum* d = Find(0, DB_ID_BRIGHTNESS, DB_BIN_SEARCH);
  // The refusal comes before any table is touched, so even the mask of all kinds leaves neither a
  // value mark nor a sides count.
  Notify()->Set(DB_NOTIFY_ALL, d);
  EXPECT_TRUE(Logged("access is undefined..."));
  EXPECT_EQ(nullptr, Notify()->Get(DB_NOTIFY_VALUE, 0, DB_BIN_SEARCH, DB_ID_BRIGHTNESS));
  EXPECT_EQ(0u, Notify()->GetSidesCount());
  Notify()->Set(DB_NOTIFY_VALUE, nullptr);
  EXPECT_TRUE(Logged("a_hdbdatum is NULL..."));
}

TEST_F(DbNotify, GetAnswersFromTheLowestKindGiven) {
  CDbDatum* d = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  Notify()->Set(DB_NOTIFY_PROFILES, d);
  EXPECT_EQ(nullptr, Notify()->Get(DB_NOTIFY_VALUE | DB_NOTIFY_PROFILES, 0, DB_BIN_MACHINE, DB_ID_BRIGHTNESS));
  EXPECT_EQ(d, Notify()->Get(DB_NOTIFY_PROFILES, 0, DB_BIN_MACHINE, DB_ID_BRIGHTNESS));
  // GetFirst picks its table as Get does: with no value marks the answer is null, and the profiles
  // mark is not used as a fallback.
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_VALUE | DB_NOTIFY_PROFILES));
  EXPECT_EQ(d, Notify()->GetFirst(DB_NOTIFY_PROFILES | DB_NOTIFY_SIDES));
}

TEST_F(DbNotify, ValueScanRunsIdsThenBinsThenWindows) {
  CDbDatum* w0b5 = Find(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR);
  CDbDatum* w0b1 = Find(0, DB_ID_XRESOLUTION, DB_BIN_MACHINE);
  CDbDatum* w0b1low = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  CDbDatum* w2b4 = Find(2, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT);
  CDbDatum* w1b2 = Find(1, DB_ID_IMAGEFORMAT, DB_BIN_BITONAL_FRONT);
  CDbDatum* w1b5 = Find(1, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR);
  // The marks are set in a shuffled order, so the sorted result below cannot come from the order
  // of insertion.
  for (CDbDatum* d : {w2b4, w0b5, w1b5, w0b1, w1b2, w0b1low}) Notify()->Set(DB_NOTIFY_VALUE, d);
  // The id changes fastest and the window slowest: brightness precedes resolution within bin 1 of
  // window 0, then comes bin 5, then bins 2 and 5 of window 1, then window 2.
  EXPECT_EQ((std::vector<CDbDatum*>{w0b1low, w0b1, w0b5, w1b2, w1b5, w2b4}), Walk(DB_NOTIFY_VALUE));
  // Clearing marks while walking does not disturb the walk.
  std::vector<CDbDatum*> seen;
  for (CDbDatum* d = Notify()->GetFirst(DB_NOTIFY_VALUE); d; d = Notify()->GetNext(DB_NOTIFY_VALUE, d)) {
    seen.push_back(d);
    // The datum handed to GetNext has just lost its mark, so the next position has to come from
    // the datum's own place, not from its mark.
    Notify()->Reset(DB_NOTIFY_VALUE, d);
  }
  EXPECT_EQ(6u, seen.size());
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_VALUE));
  EXPECT_EQ(nullptr, Notify()->GetNext(DB_NOTIFY_VALUE, nullptr));
}

TEST_F(DbNotify, PerBinAndPerSettingScans) {
  CDbDatum* a = Find(0, DB_ID_XRESOLUTION, DB_BIN_MACHINE);
  CDbDatum* b = Find(0, DB_ID_BRIGHTNESS, DB_BIN_COLOR_REAR);
  CDbDatum* c = Find(0, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT);
  for (CDbDatum* d : {a, b, c}) Notify()->Set(DB_NOTIFY_CONSTRAINT | DB_NOTIFY_SIDES, d);
  // Constraints go by bin first: machine, bitonal front, colour rear.
  EXPECT_EQ((std::vector<CDbDatum*>{a, c, b}), Walk(DB_NOTIFY_CONSTRAINT));
  // Sides have one entry per setting, so the same three datums come by id and their bins play no
  // part.
  EXPECT_EQ((std::vector<CDbDatum*>{b, c, a}), Walk(DB_NOTIFY_SIDES));
  // The walk goes on from a proxy's own window-0 position.
  EXPECT_EQ(b, Notify()->GetNext(DB_NOTIFY_CONSTRAINT, Find(2, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_REAR)));
}

TEST_F(DbNotify, ResetAllOfEveryKindEmptiesEverything) {
  for (CDbDatum* d : m_datums)
    if (d->GetAccess() != DB_ACCESS_UNDEFINED) Notify()->Set(DB_NOTIFY_ALL, d);
  EXPECT_GT(Notify()->GetSidesCount(), 0u);
  Notify()->ResetAll(DB_NOTIFY_SIDES);
  EXPECT_EQ(0u, Notify()->GetSidesCount());
  EXPECT_GT(Notify()->GetImagesCount(), 0u);
  EXPECT_NE(nullptr, Notify()->GetFirst(DB_NOTIFY_VALUE));
  Notify()->ResetAll(255);
  // Each kind is asked alone, because a combined mask would answer from its lowest kind and hide
  // marks left in the others.
  for (unsigned int kind : {1u, 2u, 4u, 8u, 16u, 32u}) EXPECT_EQ(nullptr, Notify()->GetFirst(kind)) << kind;
  EXPECT_EQ(0u, Notify()->GetImagesCount());
}

// The walks pass rows without marks by: marks set again after a reset, in
// rows that held marks before and in rows that never did, are all found,
// and rows emptied one mark at a time are walked through.
TEST_F(DbNotify, MarksAfterResetsAreFoundInEveryRow) {
  // The three datums lie in window 0, window 1 and the last proxy window, so the walk is tried at
  // its start, inside and at its far end.
  CDbDatum* first = Find(0, DB_ID_BRIGHTNESS, DB_BIN_MACHINE);
  CDbDatum* middle = Find(1, DB_ID_IMAGEFORMAT, DB_BIN_BITONAL_REAR);
  CDbDatum* last = Find(dbtest::kProxyWindows, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR);
  ASSERT_EQ(1, middle->GetWindow());
  ASSERT_EQ(dbtest::kProxyWindows, last->GetWindow());
  for (CDbDatum* d : {first, middle, last}) Notify()->Set(DB_NOTIFY_VALUE | DB_NOTIFY_CONSTRAINT, d);
  Notify()->ResetAll(DB_NOTIFY_VALUE | DB_NOTIFY_CONSTRAINT);
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_VALUE));
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_CONSTRAINT));
  Notify()->Set(DB_NOTIFY_VALUE | DB_NOTIFY_CONSTRAINT, last);
  EXPECT_EQ((std::vector<CDbDatum*>{last}), Walk(DB_NOTIFY_VALUE));
  // The constraint mark of the last window's datum is kept under window 0, so the walk yields that
  // datum and not the one passed to Set.
  EXPECT_EQ((std::vector<CDbDatum*>{Find(0, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_REAR)}), Walk(DB_NOTIFY_CONSTRAINT));
  Notify()->Set(DB_NOTIFY_VALUE, first);
  Notify()->Set(DB_NOTIFY_VALUE, middle);
  Notify()->Reset(DB_NOTIFY_VALUE, first);
  Notify()->Reset(DB_NOTIFY_VALUE, middle);
  EXPECT_EQ((std::vector<CDbDatum*>{last}), Walk(DB_NOTIFY_VALUE));
  // Filling and then emptying the whole table must leave no row wrongly taken for empty: the
  // single mark set afterwards still has to be found.
  Notify()->SetAll(DB_NOTIFY_VALUE);
  Notify()->ResetAll(DB_NOTIFY_VALUE);
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_VALUE));
  Notify()->Set(DB_NOTIFY_VALUE, middle);
  EXPECT_EQ((std::vector<CDbDatum*>{middle}), Walk(DB_NOTIFY_VALUE));
}

TEST_F(DbNotify, SetAllRecordsEveryAccessibleWindowZeroDatum) {
  Notify()->SetAll(DB_NOTIFY_VALUE);
  int marks = (int)Walk(DB_NOTIFY_VALUE).size();
  int accessible = 0;
  // The datum search serves as an independent count of what SetAll should have marked.
  for (CDbDatum* d = CDbDatum::DbDatumFindFirst(); d; d = CDbDatum::DbDatumFindNext(d)) accessible++;
  EXPECT_EQ(accessible, marks);
  EXPECT_EQ(0u, Notify()->GetSidesCount());
}

}  // namespace
