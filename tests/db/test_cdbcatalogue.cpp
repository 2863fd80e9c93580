// The catalogue of setting objects: which cells it fills, with which class,
// in which order it traces them, and what one missing object leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbcatalogue.h"
#include "db/id/db_id_classes.h"
#include "tests/db/test_cdatabase_support.h"
#include "tests/support/platform_test.h"

namespace {

// Checks the catalogue from two sides: the cells of the shared datum table, read directly, and the
// creation and deletion lines that it writes to the log. The fixtures allocate the table, remember
// where the log stood, and hand each test the lines written since its last look. Tests then build
// one level or the whole catalogue, compare counts, classes and addresses, and delete again. A
// replaceable allocator lets one chosen object fail, and a last fixture repeats the trace check
// through a real CDatabase. Table and allocator are static state, so setup and teardown must put
// both in order around each test.
const testsupport::PlatformSetup kTraced = {"dbcat", "db.log", 1, nullptr, true, false};
// Same setup with debug level 0, at which the catalogue writes no trace lines.
const testsupport::PlatformSetup kQuiet = {"dbcat", "db.log", 0, nullptr, true, false};

// Fails the allocation with the given number (counted from 1), once.
int g_iAllocations = 0;
// Zero fails nothing, because the counter is raised before it is compared. A test sets the counter
// back to 0 together with this number.
int g_iFailAt = 0;
void* FailingAllocator(size_t a_sizet) {
  if (++g_iAllocations == g_iFailAt) return nullptr;
  // The nothrow form returns null instead of throwing, so a real shortage reaches the catalogue in
  // the same way as the staged one.
  return ::operator new(a_sizet, std::nothrow);
}

// Reads the flat table directly: the bins of one id lie side by side, the ids of one window follow
// each other, then comes the next window. A cell without an object gives null. The table must be
// allocated, and the indexes are not checked.
CDbDatum* Cell(int a_iWindow, int a_iId, int a_iBin) {
  return CDbDatum::ms_pdatumcommon->apdbdatum[(a_iWindow * DB_DATUM_ID_COUNT + a_iId) * DB_BIN_LAST + a_iBin];
}

// Both window bounds are included. Counting starts at id 0, so an object put in that cell would
// show up in the totals although the per-setting loops begin at 1.
int CountCells(int a_iWindowFirst, int a_iWindowLast) {
  int count = 0;
  for (int w = a_iWindowFirst; w <= a_iWindowLast; w++)
    for (int id = 0; id < DB_DATUM_ID_COUNT; id++)
      for (int bin = 0; bin < DB_BIN_LAST; bin++) count += Cell(w, id, bin) != nullptr;
  return count;
}

// The address stays text, since it is just compared between creation and deletion lines; a failed
// allocation appears as "(nil)".
struct Trace {
  std::string address;
  std::string what;  // the class of a creation line, "delete" for a deletion
};

// The object trace lines of a log text, in order.
std::vector<Trace> ParseTraces(const std::string& a_text) {
  std::istringstream in(a_text);
  std::vector<Trace> traces;
  for (std::string line; std::getline(in, line);) {
    // A carriage return left at the end would become part of the class name and break the
    // comparisons.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = line.find("mem>>> addr:");
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + strlen("mem>>> addr:"));
    Trace trace;
    // The address ends at the first blank; the rest of the line tells creation from deletion.
    trace.address = rest.substr(0, rest.find(' '));
    size_t created = rest.find("  new ");
    // The marker "  new " is six characters long, so the class name starts right after it: "mem>>>
    // addr:0x10  new CXFERCOUNT" gives "0x10" and "CXFERCOUNT". A trace line without the marker
    // counts as a deletion.
    trace.what = created != std::string::npos ? rest.substr(created + 6) : "delete";
    traces.push_back(trace);
  }
  return traces;
}

class CatalogueBase : public testsupport::PlatformTest {
 protected:
  explicit CatalogueBase(const testsupport::PlatformSetup& a_setup) : PlatformTest(a_setup) {}

  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(CDbDatum::AllocTable());
    // The database makes its own first objects before the catalogue, which
    // sets the table's shared trailer up; its trace is not the catalogue's.
    CDbDatum::InitStatic(false);
    m_offset = LogText().size();
  }
  // The allocator is put back here as well, so a test that stops early cannot pass a failing one
  // on to the next.
  void TearDown() override {
    CDbCatalogue::SetAllocator(nullptr);
    CDbDatum::Shutdown();
    PlatformTest::TearDown();
  }

  // Machine, camera, window is also the order in which the database builds the levels, as the
  // trace through CDatabase shows.
  void BuildAll() {
    CDbCatalogue::NewMachine();
    CDbCatalogue::NewCamera();
    CDbCatalogue::NewWindow();
  }
  void DeleteAll() {
    CDbCatalogue::DeleteMachine();
    CDbCatalogue::DeleteCamera();
    CDbCatalogue::DeleteWindow();
  }

  // The catalogue's trace lines written since the last call.
  std::vector<Trace> Traces() {
    std::string text = LogText();
    std::vector<Trace> traces = ParseTraces(text.substr(m_offset));
    // Advances to the end of the text that was parsed, not to a newly read length, so no line can
    // fall between two calls.
    m_offset = text.size();
    return traces;
  }

  size_t m_offset = 0;
};

class Catalogue : public CatalogueBase {
 protected:
  Catalogue() : CatalogueBase(kTraced) {}
};

// The setup is fixed in the constructor, so the quiet debug level needs a fixture class of its
// own.
class CatalogueQuiet : public CatalogueBase {
 protected:
  CatalogueQuiet() : CatalogueBase(kQuiet) {}
};

// Stops at the end of the traces, so a short log gives a shorter list and a failed comparison
// instead of a read past the end.
std::vector<std::string> Classes(const std::vector<Trace>& a_traces, size_t a_first, size_t a_count) {
  std::vector<std::string> classes;
  for (size_t i = a_first; i < a_first + a_count && i < a_traces.size(); i++) classes.push_back(a_traces[i].what);
  return classes;
}

// Gives the first match, which for a setting is the first of its run of lines, and size() when
// there is none.
size_t IndexOf(const std::vector<Trace>& a_traces, const std::string& a_class) {
  for (size_t i = 0; i < a_traces.size(); i++)
    if (a_traces[i].what == a_class) return i;
  return a_traces.size();
}

TEST_F(Catalogue, MachineLevelTracesTwoObjectsPerSettingInIdOrder) {
  CDbCatalogue::NewMachine();
  std::vector<Trace> made = Traces();
  // 231 settings with two objects each, one for the search bin and one for the machine bin.
  ASSERT_EQ(made.size(), 462u);
  EXPECT_EQ(Classes(made, 0, 4), (std::vector<std::string>{"CACDLEARNMODE", "CACDLEARNMODE", "CADFACTIVEFEED",
                                                          "CADFACTIVEFEED"}));
  // The length mode follows both lengths it chooses between.
  size_t mode = IndexOf(made, "CDUALSTACKINGLENGTHMODE");
  // Lines come in pairs and mode is the first of its pair. So mode - 1 is the second line of
  // length 2, mode - 3 the second line of length 1, and mode + 2 the first line of the next
  // setting.
  EXPECT_EQ(made[mode - 1].what, "CDUALSTACKINGLENGTH2");
  EXPECT_EQ(made[mode - 3].what, "CDUALSTACKINGLENGTH1");
  EXPECT_EQ(made[mode + 2].what, "CDUALSTACKINGMULTIFEED");
  EXPECT_EQ(made.back().what, "CXFERCOUNT");

  int enums = 0, ranges = 0, strings = 0;
  for (int id = 1; id < DB_ID_LAST; id++) {
    CDbDatum* search = Cell(0, id, DB_BIN_SEARCH);
    CDbDatum* machine = Cell(0, id, DB_BIN_MACHINE);
    if (!search) continue;
    // Must stop the test here, because typeid on a dereferenced null pointer throws.
    ASSERT_TRUE(machine) << id;
    EXPECT_EQ(typeid(*search), typeid(*machine));
    // Compares the pointers, not the characters, so two equal copies of the name would fail.
    EXPECT_EQ(search->GetName(), machine->GetName()) << "one shared name text";
    for (int bin = DB_BIN_BITONAL_FRONT; bin < DB_BIN_LAST; bin++) EXPECT_FALSE(Cell(0, id, bin)) << id;
    enums += dynamic_cast<CDbEnum*>(search) != nullptr;
    ranges += dynamic_cast<CDbRange*>(search) != nullptr;
    strings += dynamic_cast<CDbString*>(search) != nullptr;
  }
  // The three kinds add up to 152 + 45 + 34 = 231, half of the 462 trace lines.
  EXPECT_EQ(enums, 152);
  EXPECT_EQ(ranges, 45);
  EXPECT_EQ(strings, 34);

  CDbCatalogue::DeleteMachine();
  std::vector<Trace> deleted = Traces();
  // Equal lengths are required first, because the loop below indexes both lists with one counter.
  ASSERT_EQ(deleted.size(), 462u);
  for (size_t i = 0; i < deleted.size(); i++) {
    EXPECT_EQ(deleted[i].what, "delete");
    EXPECT_EQ(deleted[i].address, made[i].address) << "deleted in creation order";
  }
  EXPECT_EQ(CountCells(0, DB_WINDOW_COUNT - 1), 0) << "every cell emptied with its object";
}

TEST_F(Catalogue, CameraLevelTracesFiveObjectsPerSettingInTableOrder) {
  CDbCatalogue::NewCamera();
  std::vector<Trace> made = Traces();
  // 73 settings with five objects each: the search bin and the four camera bins.
  ASSERT_EQ(made.size(), 365u);
  EXPECT_EQ(Classes(made, 0, 6), (std::vector<std::string>{"CADDBORDER", "CADDBORDER", "CADDBORDER", "CADDBORDER",
                                                          "CADDBORDER", "CAUTOCOLORAMOUNT"}));
  EXPECT_EQ(made[IndexOf(made, "CBARCODESEARCHMODE") - 1].what, "CBARCODESEARCHAREA");
  EXPECT_EQ(made[IndexOf(made, "CBLANKPAGESIZE") - 1].what, "CBARCODETYPE");
  // Size comes before content, against the alphabet, so a sorted table would fail here.
  EXPECT_EQ(made[IndexOf(made, "CBLANKPAGECONTENT") - 1].what, "CBLANKPAGESIZE");
  EXPECT_EQ(made.back().what, "CXRESOLUTION");

  CDbDatum* resolution = Cell(0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_REAR);
  ASSERT_TRUE(resolution);
  EXPECT_EQ(typeid(*resolution), typeid(CXRESOLUTION));
  EXPECT_STREQ(resolution->GetName(), "XRESOLUTION");
  EXPECT_EQ(resolution->GetId(), DB_ID_XRESOLUTION);
  EXPECT_EQ(resolution->GetBin(), DB_BIN_BITONAL_REAR);
  // A new object has undefined access until something sets it.
  EXPECT_EQ(resolution->GetAccess(), DB_ACCESS_UNDEFINED);
  EXPECT_FALSE(static_cast<CDbEnum*>(resolution)->IsSelectionList());

  int strings = 0;
  for (int id = 1; id < DB_ID_LAST; id++) {
    if (!Cell(0, id, DB_BIN_SEARCH)) continue;
    EXPECT_FALSE(Cell(0, id, DB_BIN_MACHINE)) << id;
    // The search bin and the four camera bins; the gap in the numbers is the machine bin, checked
    // to be empty just above.
    for (int bin : {0, 2, 3, 4, 5}) {
      CDbDatum* datum = Cell(0, id, bin);
      ASSERT_TRUE(datum) << id << " " << bin;
      EXPECT_EQ(datum->GetId(), id);
      EXPECT_EQ(datum->GetBin(), bin);
      strings += dynamic_cast<CDbString*>(datum) != nullptr;
    }
  }
  // One text setting in five bins makes 5.
  EXPECT_EQ(strings, 5) << "the colour table default alone is a text";
  EXPECT_TRUE(dynamic_cast<CCOLORTABLEDEFAULT*>(Cell(0, DB_ID_COLORTABLEDEFAULT, DB_BIN_COLOR_FRONT)));
  EXPECT_EQ(CountCells(1, DB_WINDOW_COUNT - 1), 0);

  CDbCatalogue::DeleteCamera();
  std::vector<Trace> deleted = Traces();
  ASSERT_EQ(deleted.size(), 365u);
  EXPECT_EQ(deleted.front().address, made.front().address);
  EXPECT_EQ(deleted.back().address, made.back().address);
}

TEST_F(Catalogue, WindowLevelMakesFullDatumsThenProxiesPerSetting) {
  CDbCatalogue::NewWindow();
  std::vector<Trace> made = Traces();
  // Eight settings of 45 objects: five full ones in window 0, then a proxy for each of four camera
  // bins in ten further windows, 5 + 10 * 4.
  ASSERT_EQ(made.size(), 360u);
  const char* order[] = {"CCAMERAENABLE", "CFRAMEHEIGHT", "CFRAMEWIDTH",     "CFRAMEXOFFSET",
                         "CFRAMEYOFFSET", "CIMAGEFORMAT", "CIMAGESKEWANGLE", "CWINDOWSIZE"};
  for (int setting = 0; setting < 8; setting++) {
    for (int i = 0; i < 5; i++) EXPECT_EQ(made[setting * 45 + i].what, order[setting]);
    // Proxies are plain CDbDatum objects, whatever class their window-0 datum has.
    for (int i = 5; i < 45; i++) EXPECT_EQ(made[setting * 45 + i].what, "CDbDatum");
  }

  CDbDatum* proxy = Cell(3, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(typeid(*proxy), typeid(CDbDatum));
  EXPECT_EQ(proxy->GetWindow(), 3);
  EXPECT_EQ(proxy->GetId(), DB_ID_FRAMEWIDTH);
  EXPECT_EQ(proxy->GetBin(), DB_BIN_COLOR_FRONT);
  EXPECT_STREQ(proxy->GetName(), "FRAMEWIDTH");
  // Equal pointers again: the proxy shares the name text of its window-0 datum.
  EXPECT_EQ(proxy->GetName(), Cell(0, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT)->GetName());
  // Higher windows have proxies for the camera bins alone; the search object exists in window 0
  // only.
  EXPECT_FALSE(Cell(3, DB_ID_FRAMEWIDTH, DB_BIN_SEARCH));
  EXPECT_FALSE(Cell(3, DB_ID_FRAMEWIDTH, DB_BIN_MACHINE));
  EXPECT_FALSE(Cell(0, DB_ID_FRAMEWIDTH, DB_BIN_MACHINE));
  EXPECT_EQ(typeid(*Cell(0, DB_ID_FRAMEWIDTH, DB_BIN_SEARCH)), typeid(CFRAMEWIDTH));
  // 8 settings * 10 windows * 4 camera bins.
  EXPECT_EQ(CountCells(1, DB_WINDOW_COUNT - 1), 320);

  CDbCatalogue::DeleteWindow();
  EXPECT_EQ(Traces().size(), 360u);
  EXPECT_EQ(CountCells(0, DB_WINDOW_COUNT - 1), 0);
}

TEST_F(Catalogue, WholeCatalogueCoversEverySettingOnce) {
  BuildAll();
  EXPECT_EQ(Traces().size(), 462u + 365u + 360u);
  for (int id = 1; id < DB_ID_LAST; id++) {
    // These two ids have no object; the remaining ids up to DB_ID_LAST have one in the search bin.
    bool named = id != 156 && id != 157;
    EXPECT_EQ(Cell(0, id, DB_BIN_SEARCH) != nullptr, named) << id;
  }
  // 231 machine, 73 camera and 8 window settings. Adding a setting changes this sum and also the
  // trace counts, by 2, 5 or 45 lines depending on its level.
  EXPECT_EQ(CDbCatalogue::MachineSettingCount() + CDbCatalogue::CameraSettingCount() +
                CDbCatalogue::WindowSettingCount(),
            312);
  DeleteAll();
  EXPECT_EQ(Traces().size(), 462u + 365u + 360u);
}

TEST_F(Catalogue, ProxyReportsWindowZeroAccessAndKeepsItsOwnValue) {
  CDbCatalogue::NewWindow();
  CDbDatum* base = Cell(0, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT);
  CDbDatum* proxy = Cell(3, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT);
  CDbDatum* other = Cell(4, DB_ID_FRAMEWIDTH, DB_BIN_COLOR_FRONT);
  EXPECT_EQ(proxy->GetAccess(), DB_ACCESS_UNDEFINED);
  // Access is set on the window-0 datum alone and the proxy reports it at once, so it is looked up
  // there rather than kept in the proxy.
  base->SetAccess(DB_ACCESS_READWRITE);
  EXPECT_EQ(proxy->GetAccess(), DB_ACCESS_READWRITE);

  // Values go the other way: a set on the proxy reaches neither window 0 nor window 4, and the
  // later set on window 0 leaves both proxies as they were.
  proxy->SetCurrentLong(1700);
  EXPECT_EQ(proxy->GetCurrentLong(), 1700);
  EXPECT_EQ(base->GetCurrentLong(), 0);
  EXPECT_EQ(other->GetCurrentLong(), 0);
  base->SetCurrentLong(2400);
  EXPECT_EQ(proxy->GetCurrentLong(), 1700);
  EXPECT_EQ(other->GetCurrentLong(), 0);
  CDbCatalogue::DeleteWindow();
}

TEST_F(CatalogueQuiet, NoTraceAtDebugLevelZeroAndEverythingStillMade) {
  BuildAll();
  // Without trace lines the cells are the evidence. Window 0 holds the machine and camera levels
  // and the 8 * 5 full datums of the window level.
  EXPECT_EQ(CountCells(0, 0), 462 + 365 + 40);
  EXPECT_EQ(CountCells(1, DB_WINDOW_COUNT - 1), 320);
  DeleteAll();
  EXPECT_TRUE(Traces().empty());
  EXPECT_EQ(CountCells(0, DB_WINDOW_COUNT - 1), 0);
}

// The database builds the catalogue between its own first and last objects:
// the catalogue's lines come between them, machine, camera and window level
// in their orders, and each of those objects is deleted once at teardown.
class CatalogueThroughDatabase : public testsupport::PlatformTest {
 protected:
  CatalogueThroughDatabase() : PlatformTest({"dbcat", "db.log", 1, nullptr, true, true}) {}
};

// Like IndexOf, but starts at a_from, which is itself included.
size_t IndexAfter(const std::vector<Trace>& a_traces, size_t a_from, const std::string& a_class) {
  for (size_t i = a_from; i < a_traces.size(); i++)
    if (a_traces[i].what == a_class) return i;
  return a_traces.size();
}

TEST_F(CatalogueThroughDatabase, TracesEveryObjectBetweenTheEndMarkers) {
  dbobjtest::UseLibrary(m_cfg);
  auto database = std::make_unique<CDatabase>();
  ASSERT_TRUE(database->IsConstructed());
  std::vector<Trace> made = ParseTraces(LogText());
  size_t first = IndexOf(made, "CUNDEFINED");
  ASSERT_LT(first + 1, made.size());
  EXPECT_EQ(made[first + 1].what, "CUNDEFINED");
  // Steps over the two CUNDEFINED lines, so the catalogue runs from here up to the first CLAST.
  size_t begin = first + 2;
  size_t end = IndexAfter(made, begin, "CLAST");
  // Also guards the fixed positions used below, which need all 1187 lines.
  ASSERT_EQ(end - begin, 462u + 365u + 360u);
  EXPECT_EQ(made[end + 1].what, "CLAST");
  std::vector<Trace> catalogue(made.begin() + begin, made.begin() + end);
  EXPECT_EQ(catalogue[0].what, "CACDLEARNMODE");
  EXPECT_EQ(catalogue[461].what, "CXFERCOUNT");
  EXPECT_EQ(Classes(catalogue, 462, 6), (std::vector<std::string>{"CADDBORDER", "CADDBORDER", "CADDBORDER",
                                                                  "CADDBORDER", "CADDBORDER", "CAUTOCOLORAMOUNT"}));
  EXPECT_EQ(catalogue[462 + 364].what, "CXRESOLUTION");
  EXPECT_EQ(Classes(catalogue, 827, 6), (std::vector<std::string>{"CCAMERAENABLE", "CCAMERAENABLE", "CCAMERAENABLE",
                                                                  "CCAMERAENABLE", "CCAMERAENABLE", "CDbDatum"}));
  EXPECT_EQ(catalogue.back().what, "CDbDatum");

  // A count of trace lines, not a text offset, because the whole log is parsed again after the
  // teardown.
  size_t before = made.size();
  database.reset();
  std::vector<Trace> all = ParseTraces(LogText());
  // A multiset keeps repeats, so an address deleted twice counts 2 and fails; a plain set would
  // hide it.
  std::multiset<std::string> deleted;
  for (size_t i = before; i < all.size(); i++)
    if (all[i].what == "delete") deleted.insert(all[i].address);
  for (const Trace& trace : catalogue) EXPECT_EQ(deleted.count(trace.address), 1u) << trace.what;
}

// One allocation fails; the row gives which, and the cells expected empty.
struct FailureCase {
  // Picks the one level to build: "machine", "camera" or "window".
  const char* szLevel;
  int iFailAt;        // the allocation of that level to fail, from 1
  int iWindow, iId, iBin;
  int iEmptyCells;    // the failed cell, and for a window-0 datum its proxies
};

class CatalogueFailure : public Catalogue, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CatalogueFailure, OneFailedAllocationLeavesOnlyItsCellsEmpty) {
  const FailureCase& c = GetParam();
  // Counter and target are set before the allocator goes in, so number 1 is the first object of
  // the level under test and not one made by the fixture.
  g_iAllocations = 0;
  g_iFailAt = c.iFailAt;
  CDbCatalogue::SetAllocator(FailingAllocator);
  std::string level = c.szLevel;
  if (level == "machine") CDbCatalogue::NewMachine();
  if (level == "camera") CDbCatalogue::NewCamera();
  if (level == "window") CDbCatalogue::NewWindow();
  // Restored before the checks, so an early exit cannot leave it in place.
  CDbCatalogue::SetAllocator(nullptr);

  int full = level == "machine" ? 462 : level == "camera" ? 365 : 360;
  std::vector<Trace> made = Traces();
  ASSERT_EQ((int)made.size(), full) << "every object is traced, made or not";
  // Trace lines follow allocation order, so allocation n is line n - 1; its null pointer is
  // printed as "(nil)".
  EXPECT_EQ(made[c.iFailAt - 1].address, "(nil)");
  EXPECT_FALSE(Cell(c.iWindow, c.iId, c.iBin));
  // Failing window allocation 47 leaves 360 - 11 = 349 cells filled.
  EXPECT_EQ(CountCells(0, DB_WINDOW_COUNT - 1), full - c.iEmptyCells);
  if (c.iWindow == 0 && level == "window") {
    for (int w = 1; w < DB_WINDOW_COUNT; w++) EXPECT_FALSE(Cell(w, c.iId, c.iBin));
  }

  // Runs all three levels although one was built, which also shows that deleting an empty level
  // adds no lines.
  DeleteAll();
  EXPECT_EQ((int)Traces().size(), full - c.iEmptyCells) << "empty cells are passed over";
}

// The numbers follow the creation order. Machine 462 is the second object of the last setting.
// Camera 9 is 5 + 4, the fourth bin of the second setting. Window 47 is 45 + 2, the second full
// datum of the second setting, and window 8 is 5 + 3, the third proxy of window 1. A change to the
// order or the number of objects means working these rows out again.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogueFailure,
    ::testing::Values(FailureCase{"machine", 1, 0, DB_ID_ACDLEARNMODE, DB_BIN_SEARCH, 1},
                      FailureCase{"machine", 462, 0, DB_ID_XFERCOUNT, DB_BIN_MACHINE, 1},
                      FailureCase{"camera", 9, 0, DB_ID_AUTOCOLORAMOUNT, DB_BIN_COLOR_FRONT, 1},
                      // A window-0 datum: its ten proxies cannot be made either.
                      FailureCase{"window", 47, 0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT, 11},
                      // A proxy: window 1, colour front of the camera enable.
                      FailureCase{"window", 8, 1, DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT, 1}));

}  // namespace
