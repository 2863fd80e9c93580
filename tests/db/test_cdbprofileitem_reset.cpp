// The reset to the default profile on the simulated duplex model, against
// the reset as its definition reads, written out here: every settable
// setting of the reset's groups takes its default, each setting in turn is
// the changed one of a value pass, the access pass runs, and the values
// become the profile's.  For each setting of a table, changed and then
// reset several times over, both roads leave every setting object and
// every change mark alike, step by step; the last of the library's resets
// is one that changed nothing since the one before it and runs no pass.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/db_cdbenum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "tests/db/test_cdatabase_support.h"

namespace {

// What the reset covers: every group but diagnostics, meters and run-time
// state; and the highest setting id.
const unsigned int kResetGroups = 0x7121ffff;
const int kLastId = 314;
const int kResets = 4;

struct Change {
  const char* szName;
  EDBID edbid;
  int iBin;
};

const Change kChanges[] = {
    {"DocumentType", DB_ID_DOCUMENTTYPE, DB_BIN_BITONAL_FRONT},
    {"MediaType", DB_ID_MEDIATYPE, DB_BIN_BITONAL_FRONT},
    {"Contrast", DB_ID_CONTRAST, DB_BIN_COLOR_FRONT},
    {"Resolution", DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT},
    {"Threshold", DB_ID_THRESHOLD, DB_BIN_BITONAL_FRONT},
    {"PaperSource", DB_ID_PAPERSOURCE, DB_BIN_MACHINE},
    {"AutoColorContent", DB_ID_AUTOCOLORCONTENT, DB_BIN_BITONAL_FRONT},
    {"CroppingMode", DB_ID_CROPPINGMODE, DB_BIN_BITONAL_FRONT},
    {"SidesDifferent", DB_ID_SIDESDIFFERENT, DB_BIN_MACHINE},
    {"CameraEnable", DB_ID_CAMERAENABLE, DB_BIN_COLOR_REAR},
    {"BlankPageMode", DB_ID_BLANKPAGEMODE, DB_BIN_BITONAL_FRONT},
};

CDbDatum* TableCell(int a_iWindow, int a_edbid, int a_iBin) {
  return CDbDatum::ms_pdatumcommon->apdbdatum[(a_iWindow * DB_DATUM_ID_COUNT + a_edbid) * DB_BIN_LAST + a_iBin];
}

bool Settable(CDbDatum* a_pdbdatum) {
  const EDBACCESS access = a_pdbdatum ? a_pdbdatum->GetAccess() : DB_ACCESS_UNDEFINED;
  return access != DB_ACCESS_UNDEFINED && access != DB_ACCESS_READONLY && access != DB_ACCESS_READONLYHIDDEN;
}

template <class Items>
std::string List(int a_iCount, Items a_items) {
  std::string list = "[";
  for (int i = 0; i < a_iCount; i++) list += (i ? " " : "") + std::to_string(a_items(i));
  return list + "]";
}

// One object as the passes can see it.
std::string Describe(CDbDatum* a_pdbdatum) {
  std::ostringstream text;
  text << "access " << a_pdbdatum->GetAccess();
  if (a_pdbdatum->GetDataType() == DB_DATATYPE_LONG)
    text << " value " << a_pdbdatum->GetCurrentLongNoCallback() << " default " << a_pdbdatum->GetDefaultLong()
         << " previous " << a_pdbdatum->GetPreviousLong() << " profile " << a_pdbdatum->GetProfileLong();
  else if (a_pdbdatum->GetDataType() == DB_DATATYPE_STRING)
    text << " text <" << a_pdbdatum->GetCurrentStringNoCallback() << "> default <" << a_pdbdatum->GetDefaultString()
         << "> profile <" << a_pdbdatum->GetProfilesString() << ">";
  if (CDbEnum* list = dynamic_cast<CDbEnum*>(a_pdbdatum))
    text << " items " << List(list->GetCurrentItemCount(), [&](int i) { return list->GetCurrentItem(i); })
         << " defaults " << List(list->GetDefaultItemCount(), [&](int i) { return list->GetDefaultItem(i); });
  if (CDbRange* range = dynamic_cast<CDbRange*>(a_pdbdatum))
    text << " range " << range->GetMin() << ".." << range->GetMax() << "/" << range->GetStep();
  return text.str();
}

std::string Where(CDbDatum* a_pdbdatum) {
  return std::string(a_pdbdatum->GetName() ? a_pdbdatum->GetName() : "?") + " window " +
         std::to_string(a_pdbdatum->GetWindow()) + " bin " + std::to_string(a_pdbdatum->GetBin());
}

// Every setting object and every change mark, by where it is.
std::map<std::string, std::string> State(CDatabase* a_pdatabase) {
  std::map<std::string, std::string> state;
  for (int window = 0; window < DB_WINDOW_COUNT; window++)
    for (int id = 1; id < DB_DATUM_ID_COUNT; id++)
      for (int bin = DB_BIN_MACHINE; bin < DB_BIN_LAST; bin++)
        if (CDbDatum* datum = TableCell(window, id, bin)) state[Where(datum)] = Describe(datum);
  for (unsigned int kind : {DB_NOTIFY_VALUE, DB_NOTIFY_ACCESS, DB_NOTIFY_CONSTRAINT, DB_NOTIFY_PROFILES,
                            DB_NOTIFY_SIDES, DB_NOTIFY_IMAGES})
    for (CDbDatum* mark = a_pdatabase->NotifyGetFirst(kind); mark; mark = a_pdatabase->NotifyGetNext(kind, mark))
      state["mark " + std::to_string(kind) + " " + Where(mark)] = "set";
  return state;
}

std::string Differences(const std::map<std::string, std::string>& a_expected,
                        const std::map<std::string, std::string>& a_actual) {
  std::string differences;
  for (const auto& entry : a_expected) {
    auto actual = a_actual.find(entry.first);
    if (actual == a_actual.end())
      differences += entry.first + ": " + entry.second + " -> (none)\n";
    else if (actual->second != entry.second)
      differences += entry.first + ": " + entry.second + " -> " + actual->second + "\n";
  }
  for (const auto& entry : a_actual)
    if (!a_expected.count(entry.first)) differences += entry.first + ": (none) -> " + entry.second + "\n";
  return differences;
}

// The reset as it is defined, all settings included.
void DefinedReset(CDatabase* a_pdatabase) {
  DbLock lock(a_pdatabase);
  a_pdatabase->SorterResetXml(0x30000000);
  CDbDatum* windowSetting = TableCell(0, DB_ID_WINDOW, DB_BIN_MACHINE);
  CDbEnum* windowList = dynamic_cast<CDbEnum*>(windowSetting);
  const int windows = windowList && windowList->GetDefaultItemCount() > 0 ? windowList->GetDefaultItemCount() : 1;
  auto inGroups = [&](int a_edbid) {
    const DbLookup2* record = a_pdatabase->LookupEdbid((EDBID)a_edbid);
    return record && (record->u32TwainGroup & kResetGroups);
  };
  // Visits the settable objects of a setting of the groups, a machine
  // object ending its window.
  auto forEach = [&](int a_edbid, auto a_visit) {
    if (!inGroups(a_edbid)) return;
    for (int window = 0; window < windows; window++)
      for (int bin = DB_BIN_MACHINE; bin < DB_BIN_LAST; bin++) {
        CDbDatum* datum = TableCell(window, a_edbid, bin);
        if (!Settable(datum)) continue;
        a_visit(datum);
        if (bin == DB_BIN_MACHINE) break;
      }
  };
  for (int id = 1; id <= kLastId; id++)
    forEach(id, [](CDbDatum* a_pdbdatum) {
      if (CDbEnum* list = dynamic_cast<CDbEnum*>(a_pdbdatum))
        list->Reset();
      else if (CDbRange* range = dynamic_cast<CDbRange*>(a_pdbdatum))
        range->Reset();
      else if (CDbString* text = dynamic_cast<CDbString*>(a_pdbdatum))
        text->Reset();
      else if (a_pdbdatum->GetDataType() == DB_DATATYPE_LONG)
        a_pdbdatum->SetCurrentLong(a_pdbdatum->GetDefaultLong());
    });
  for (int id = 1; id <= kLastId; id++) {
    if (CDbDatum* machine = TableCell(0, id, DB_BIN_MACHINE)) {
      if (Settable(machine)) a_pdatabase->FixCurrentAll(machine);
      continue;
    }
    for (int window = 0; window < windows; window++)
      for (int bin = DB_BIN_BITONAL_FRONT; bin < DB_BIN_LAST; bin++)
        if (Settable(TableCell(window, id, bin))) a_pdatabase->FixCurrentAll(TableCell(window, id, bin));
  }
  a_pdatabase->FixAccessAll();
  for (int id = 1; id <= kLastId; id++)
    forEach(id, [](CDbDatum* a_pdbdatum) {
      if (a_pdbdatum->GetDataType() == DB_DATATYPE_LONG)
        a_pdbdatum->SetProfileLong(a_pdbdatum->GetCurrentLong());
      else
        a_pdbdatum->UpdateProfilesString();
    });
}

class ModelTest : public dbobjtest::DatabaseTest {
 protected:
  // The first database of a process builds some lists once for the
  // process (the languages of the locale): both roads begin from databases
  // made after it.
  void SetUp() override {
    DatabaseTest::SetUp();
    UseLibrary();
    Model();
  }
  CDatabase* Model() {
    Destroy();
    CDatabase* db = Build();
    EXPECT_EQ(DB_STS_SUCCESS, db->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false));
    EXPECT_TRUE(dbobjtest::MergeModel(db, "simduplex"));
    db->FixDefaultAll();
    return db;
  }
  // Resets until a reset finds nothing changed since the one before it and
  // runs no pass.
  static void ResetUntilUnchanged(CDatabase* a_pdatabase) {
    unsigned long long passes = 1;
    for (int reset = 0; reset < kResets && passes != 0; reset++) {
      const unsigned long long before = a_pdatabase->GetRulePassCount();
      ASSERT_EQ(DB_STS_SUCCESS, a_pdatabase->ProfileReset(true));
      passes = a_pdatabase->GetRulePassCount() - before;
    }
    ASSERT_EQ(0u, passes) << "no reset came to change nothing";
  }
};

class ResetRoads : public ModelTest, public testing::WithParamInterface<Change> {
 protected:
  // A database of the model as a session begins on it, with the setting of
  // the case changed through the value road to another value it offers.
  CDatabase* ChangedModel() {
    CDatabase* db = Model();
    CDbDatum* datum = TableCell(0, GetParam().edbid, GetParam().iBin);
    EXPECT_TRUE(Settable(datum)) << GetParam().szName;
    if (!Settable(datum)) return db;
    const int before = datum->GetCurrentLongNoCallback();
    int value = before;
    if (CDbEnum* list = dynamic_cast<CDbEnum*>(datum)) {
      for (int i = 0; i < list->GetCurrentItemCount() && value == before; i++) value = list->GetCurrentItem(i);
    } else if (CDbRange* range = dynamic_cast<CDbRange*>(datum)) {
      value = before + range->GetStep() <= range->GetMax() ? before + range->GetStep() : range->GetMin();
    }
    db->SetCurrentLong(datum, value, false);
    EXPECT_NE(before, datum->GetCurrentLongNoCallback()) << GetParam().szName << " did not change";
    return db;
  }
};

TEST_P(ResetRoads, EveryResetLeavesWhatTheDefinedResetLeaves) {
  std::vector<std::map<std::string, std::string>> library, defined;
  unsigned long long lastPasses = 0;
  CDatabase* db = ChangedModel();
  for (int reset = 0; reset < kResets; reset++) {
    const unsigned long long before = db->GetRulePassCount();
    ASSERT_EQ(DB_STS_SUCCESS, db->ProfileReset(true));
    lastPasses = db->GetRulePassCount() - before;
    library.push_back(State(db));
  }
  EXPECT_EQ(0u, lastPasses) << "the last reset began where the one before it began";
  db = ChangedModel();
  for (int reset = 0; reset < kResets; reset++) {
    DefinedReset(db);
    // The list's own step after a reset of everything to the default
    // profile, the current one.
    db->NotifyResetProfiles();
    defined.push_back(State(db));
  }
  for (int reset = 0; reset < kResets; reset++)
    EXPECT_EQ("", Differences(defined[reset], library[reset])) << "reset " << reset + 1;
  EXPECT_EQ("", Differences(defined[kResets - 2], defined[kResets - 1])) << "the defined reset changes nothing";
}

INSTANTIATE_TEST_SUITE_P(EachSetting, ResetRoads, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& a_info) { return a_info.param.szName; });

// Whatever the passes read that changed since the last full reset, even
// without a pass or a mark of its own, makes the next reset run in full.
struct Touch {
  const char* szName;
  void (*pfnTouch)(CDatabase*);
};

CDbDatum* Threshold() { return TableCell(0, DB_ID_THRESHOLD, DB_BIN_BITONAL_FRONT); }

const Touch kTouches[] = {
    {"StoredValue", [](CDatabase*) { Threshold()->CopyCurrentLong(Threshold()->GetCurrentLongNoCallback() + 1); }},
    {"PreviousValue",
     [](CDatabase*) {
       const int value = Threshold()->GetCurrentLongNoCallback();
       Threshold()->CopyCurrentLong(value + 1);
       Threshold()->CopyCurrentLong(value);
     }},
    {"Access", [](CDatabase*) { Threshold()->SetAccess(DB_ACCESS_READWRITEDISABLED); }},
    {"Mark", [](CDatabase* a_pdatabase) { a_pdatabase->NotifySet(DB_NOTIFY_PROFILES, Threshold()); }},
    {"Override", [](CDatabase* a_pdatabase) { a_pdatabase->GetOverride()->u32DocumentType = 2; }},
    {"EcdoCustom", [](CDatabase* a_pdatabase) { a_pdatabase->GetEcdoCustomSettings()->u32Threshold = 1; }},
    {"StateWord", [](CDatabase* a_pdatabase) { a_pdatabase->SetDbState(DB_STATE_PREVIEW); }},
};

class ResetAfterTouch : public ModelTest, public testing::WithParamInterface<int> {};

TEST_P(ResetAfterTouch, RunsEveryPass) {
  CDatabase* db = Model();
  ASSERT_NO_FATAL_FAILURE(ResetUntilUnchanged(db));
  kTouches[GetParam()].pfnTouch(db);
  const unsigned long long before = db->GetRulePassCount();
  ASSERT_EQ(DB_STS_SUCCESS, db->ProfileReset(true));
  EXPECT_LT(0u, db->GetRulePassCount() - before) << kTouches[GetParam()].szName;
  // The model's default pass leaves no earlier reset standing either.
  db->FixDefaultAll();
  const unsigned long long afterModel = db->GetRulePassCount();
  ASSERT_EQ(DB_STS_SUCCESS, db->ProfileReset(true));
  EXPECT_LT(0u, db->GetRulePassCount() - afterModel);
}

INSTANTIATE_TEST_SUITE_P(EachTouch, ResetAfterTouch, testing::Range(0, (int)(sizeof kTouches / sizeof *kTouches)),
                         [](const testing::TestParamInfo<int>& a_info) { return kTouches[a_info.param].szName; });

// Resets that change nothing put their marks back while another thread
// reads the marks without the database's lock, as the GUI's reports do,
// and marks a setting with it, as a store does.
class ResetThreads : public ModelTest {};

TEST_F(ResetThreads, MarksArePutBackBesideAnotherThreadsMarks) {
  CDatabase* db = Model();
  ASSERT_NO_FATAL_FAILURE(ResetUntilUnchanged(db));
  CDbNotify* notify = db->GetDbNotify();
  CDbDatum* marked = Threshold();
  std::atomic<bool> done{false};
  std::atomic<int> rounds{0};
  std::thread other([&] {
    do {
      for (CDbDatum* mark = notify->GetFirst(DB_NOTIFY_CONSTRAINT); mark;
           mark = notify->GetNext(DB_NOTIFY_CONSTRAINT, mark))
        (void)mark->GetId();
      if (rounds++ % 64 == 0) {
        db->NotifySet(DB_NOTIFY_SIDES, marked);
        db->NotifyReset(DB_NOTIFY_SIDES, marked);
      }
    } while (!done.load());
  });
  for (int reset = 0; reset < 50; reset++) ASSERT_EQ(DB_STS_SUCCESS, db->ProfileReset(true));
  done = true;
  other.join();
  EXPECT_LT(0, rounds.load());
  // With the other thread gone, a reset puts back the marks the last full
  // one left, as before.
  const std::map<std::string, std::string> replayed = State(db);
  ASSERT_EQ(DB_STS_SUCCESS, db->ProfileReset(true));
  EXPECT_EQ("", Differences(replayed, State(db)));
}

}  // namespace
