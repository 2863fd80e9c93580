// The configuration store: the value table, the caller's own tables, lookups
// by name, the coded defaults and the handle around its body.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosmem.h"
#include "tests/os/test_coscfg_support.h"
#include "tests/support/support.h"

namespace {

// The driver's own tables as its entry code hands them over: three sections,
// forty tags, and the (S + 1) x (T + 1) data array.
struct CallerTables {
  // The lookup rows below point into these strings, so neither name vector may change once the
  // rows are built, and a copied CallerTables would still point into the original.
  std::vector<std::string> sectionNames{"dsIdentity", "Scanner", "Imprinter"};
  std::vector<std::string> tagNames;
  std::vector<OsCfgLookup> sections;
  std::vector<OsCfgLookup> tags;
  std::vector<const char*> data;

  CallerTables() {
    for (uint32_t i = 0; i < sectionNames.size(); ++i) sections.push_back({sectionNames[i].c_str(), 1001 + i});
    // The row without a name ends the table. It is also counted, which makes three sections a
    // count of 4 and forty tags a count of 41.
    sections.push_back({nullptr, 1000});
    tagNames.push_back("Debug");
    // All names are in place before the next loop takes their addresses, because a growing vector
    // may move its strings. Tag i gets the id 1000 + i, so "Tag1002" is 1002 and "Debug" is 1001.
    for (int i = 2; i <= 40; ++i) tagNames.push_back("Tag" + std::to_string(1000 + i));
    for (uint32_t i = 0; i < tagNames.size(); ++i) tags.push_back({tagNames[i].c_str(), 1001 + i});
    tags.push_back({nullptr, 1000});
    // 4 x 41 = 164 cells. A cell's index is (section - 1000) * 41 + (tag - 1000), so row 0 and
    // column 0 belong to no named section or tag.
    data.assign(164, nullptr);
  }

  // The tables are handed over as addresses printed in the text, so this object must outlive every
  // body that has read it. Without data the cfgdataptr element is left out altogether.
  std::string Arguments(bool a_blWithData = true) const {
    char text[256];
    snprintf(text, sizeof text, "<arguments><cfgsectionptr>%p</cfgsectionptr><cfgtagptr>%p</cfgtagptr>%s</arguments>",
             (const void*)sections.data(), (const void*)tags.data(), a_blWithData ? "<cfgdataptr>" : "");
    std::string result = text;
    if (a_blWithData) {
      snprintf(text, sizeof text, "%p</cfgdataptr>", (const void*)data.data());
      // The first text ends in an open cfgdataptr followed by the closing arguments tag; the
      // address and its closing tag go in just before that last tag.
      result.insert(result.size() - strlen("</arguments>"), text);
    }
    return result;
  }
};

std::unique_ptr<COsCfgImpl> NewBody() { return std::make_unique<COsCfgImpl>("drv", OS_CFG_ENTITY_DRIVER); }

}  // namespace

TEST(CosCfgCallerTables, ThreeSectionsAndFortyTagsGiveCountsFourAndFortyOne) {
  CallerTables tables;
  auto body = NewBody();
  body->ReadCallerTables(tables.Arguments().c_str());
  EXPECT_EQ(4u, body->m_u32CallerSectionCount);
  EXPECT_EQ(41u, body->m_u32CallerTagCount);
  EXPECT_EQ(164u, (size_t)body->m_u32CallerSectionCount * body->m_u32CallerTagCount);

  static const char kEntry42[] = "entry 42";
  // Section 1001, tag 1001 is cell 1 * 41 + 1 = 42. It is filled after ReadCallerTables, so Get
  // must read the caller's array itself and not a copy taken earlier.
  tables.data[42] = kEntry42;
  EXPECT_EQ(kEntry42, body->Get(1001, 1001));

  // The last cell of the array is the last section's last tag.
  static const char kLast[] = "last";
  // 3 * 41 + 40 = 163, and Set writes through to the caller's array.
  EXPECT_EQ(OS_STS_SUCCESS, body->Set(1003, 1040, kLast));
  EXPECT_EQ(kLast, tables.data[163]);
  EXPECT_STREQ("", body->Get(1002, 1002));
}

TEST(CosCfgCallerTables, CellsOutsideTheCallerTablesAreEmptyAndRefused) {
  CallerTables tables;
  auto body = NewBody();
  body->ReadCallerTables(tables.Arguments().c_str());
  struct Cell {
    unsigned int section, tag;
  };
  // Tag 1041 needs a range check of its own: in section 1001 its index would be 41 + 41 = 82,
  // still inside the array but in the next section's row.
  for (Cell c : {Cell{1004, 1001}, Cell{1001, 1041}, Cell{5000, 5000}}) {
    EXPECT_STREQ("", body->Get(c.section, c.tag)) << c.section << " " << c.tag;
    EXPECT_EQ(OS_STS_BAD_ARGUMENT, body->Set(c.section, c.tag, "x")) << c.section << " " << c.tag;
  }
  // Only one number of 1000 or more: the platform table answers.
  body->Set(1, 41, "platform");
  EXPECT_STREQ("", body->Get(1001, 999));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, body->Set(1001, 999, "x"));
}

TEST(CosCfgCallerTables, IncompleteTablesLeaveNoCallerSections) {
  CallerTables tables;
  CallerTables emptySections;
  // With the ending row in first place the table has no sections, though its address is valid.
  emptySections.sections.front() = {nullptr, 1000};
  struct Case {
    const char* what;
    std::string arguments;
  };
  const Case cases[] = {
      {"no data address", tables.Arguments(false)},
      {"a section table without rows", emptySections.Arguments()},
      {"no arguments", ""},
  };
  for (const Case& c : cases) {
    auto body = NewBody();
    body->ReadCallerTables(c.arguments.c_str());
    EXPECT_EQ(0u, body->m_u32CallerSectionCount) << c.what;
    EXPECT_EQ(0u, body->m_u32CallerTagCount) << c.what;
    EXPECT_FALSE(body->HasCallerData()) << c.what;
    EXPECT_EQ(OS_STS_BAD_ARGUMENT, body->Set(1001, 1001, "x")) << c.what;
    EXPECT_STREQ("", body->Get(1001, 1001)) << c.what;
  }
}

TEST(CosCfgValues, OutOfRangeCellsAreEmptyAndRefused) {
  auto body = NewBody();
  struct Cell {
    unsigned int section, tag;
  };
  // Sections run from 1 to 5 and tags from 1 to 397; each cell here is just outside one of these
  // limits, and (5, 397) below is the last valid one.
  for (Cell c : {Cell{1, 398}, Cell{0, 1}, Cell{6, 1}, Cell{1, 0}}) {
    EXPECT_STREQ("", body->Get(c.section, c.tag)) << c.section << " " << c.tag;
    EXPECT_EQ(OS_STS_BAD_ARGUMENT, body->Set(c.section, c.tag, "x")) << c.section << " " << c.tag;
  }
  EXPECT_EQ(OS_STS_SUCCESS, body->Set(5, 397, "corner"));
  EXPECT_STREQ("corner", body->Get(5, 397));
}

// The table keeps the caller's pointer, so a text must stay alive and unchanged for as long as it
// is set. Setting null empties the cell, and Get then returns "" and not null.
TEST(CosCfgValues, SetStoresThePointerNotACopy) {
  auto body = NewBody();
  char text[] = "abc";
  ASSERT_EQ(OS_STS_SUCCESS, body->Set(1, 41, text));
  EXPECT_EQ(text, body->Get(1, 41));
  text[0] = 'x';
  EXPECT_STREQ("xbc", body->Get(1, 41));
  body->Set(1, 41, nullptr);
  EXPECT_STREQ("", body->Get(1, 41));
}

TEST(CosCfgNames, LookupIgnoresCaseAndTheCallerShadowsThePlatform) {
  auto body = NewBody();
  body->WriteDebugDefaults();
  body->SetDefaults();
  // This compares pointers: name and number must lead to the same stored value, not merely to
  // equal texts.
  EXPECT_EQ(body->Get(1, 41), body->Get("DSIDENTITY", "debug"));
  EXPECT_STREQ("0", body->Get("dsidentity", "DEBUG"));

  CallerTables tables;
  static const char kCallerDebug[] = "caller debug";
  // The same section and tag names exist in both tables, so this cell decides which of them is
  // asked first.
  tables.data[1 * 41 + 1] = kCallerDebug;
  body->ReadCallerTables(tables.Arguments().c_str());
  EXPECT_EQ(kCallerDebug, body->Get("DSIDENTITY", "debug"));
  // A name only the platform knows still reaches the platform table.
  EXPECT_STREQ("6", body->Get("dsIdentity", "LogBackup"));
}

// Tags 7 and 8 share the name DesktopDirectory. A lookup by name stops at 7, so tag 8 can be
// reached by number only.
TEST(CosCfgNames, DesktopDirectoryFindsTagSevenAndUnknownNamesAreEmpty) {
  auto body = NewBody();
  body->Set(1, 7, "first");
  body->Set(1, 8, "second");
  EXPECT_STREQ("first", body->Get("dsIdentity", "DesktopDirectory"));
  EXPECT_STREQ("", body->Get("dsIdentity", "NoSuchTag"));
  EXPECT_STREQ("", body->Get("NoSuchSection", "DesktopDirectory"));
  EXPECT_STREQ("", body->Get(nullptr, "DesktopDirectory"));
}

TEST(CosCfgNames, EveryNamedTagIsFoundByItsOwnName) {
  std::set<unsigned int> ids;
  size_t rows = 0;
  for (const OsCfgLookup* row = s_oscfgtaglookup; row->szName; ++row, ++rows) {
    EXPECT_TRUE(row->u32Id >= 1 && row->u32Id <= 397) << row->szName;
    // The insert fails on an id seen before, so no two rows may share one.
    EXPECT_TRUE(ids.insert(row->u32Id).second) << row->u32Id;
    unsigned int found = 0;
    ASSERT_TRUE(COsCfgImpl::FindPlatformTag(row->szName, &found)) << row->szName;
    EXPECT_EQ(row->u32Id == 8 ? 7u : row->u32Id, found) << row->szName;
  }
  // 385 distinct ids out of 397 leave 12 tags without a name; ten of them are checked here.
  EXPECT_EQ(385u, rows);
  for (unsigned int unnamed : {5u, 13u, 17u, 18u, 19u, 21u, 68u, 284u, 285u, 300u})
    EXPECT_FALSE(ids.count(unnamed)) << unnamed;
}

TEST(CosCfgDefaults, CodedDefaultsOfEverySection) {
  auto body = NewBody();
  OsCfgVersion version = {"09", "01", "02", "03", "04", "05", "2019"};
  // The start values go in first, then the debug defaults, then the rest; the version rows
  // expected below come from this call.
  body->SetStartValues(false, "/usr/bin/prog", &version);
  body->WriteDebugDefaults();
  body->SetDefaults();
  struct Expected {
    unsigned int section, tag;
    const char* value;
  };
  const Expected expected[] = {
      {1, OS_CFGTAG_DEBUG, "0"},
      {1, OS_CFGTAG_DEBUGFILTER, ""},
      {1, OS_CFGTAG_DEBUGDISPLAYLENGTH, "512"},
      {1, OS_CFGTAG_FORCE_SOCKETMONITORTIMEOUT, "10"},
      {1, OS_CFGTAG_FORCE_USBMONITORTIMEOUT, "10"},
      {1, OS_CFGTAG_UITIMEOUT, "0"},
      {1, OS_CFGTAG_VERSION_MAJORNUM, "09"},
      {1, OS_CFGTAG_VERSION_YEAR, "2019"},
      {1, OS_CFGTAG_EVENTSRELATIVETIME, "-1"},
      {1, OS_CFGTAG_SANETWAINVERSION, "00000000"},
      {1, OS_CFGTAG_LOGBACKUP, "6"},
      {1, OS_CFGTAG_FORCE_FILECREATIONMASK, "511"},
      {1, OS_CFGTAG_FORCE_QUORINMAXMEMORY, "1800000000"},
      {1, OS_CFGTAG_FORCE_DESKTOP, "WinSta0\\Default"},
      {1, OS_CFGTAG_FORCE_PINGFORMATWINDOWS, "ping.exe -n 1 -w 10000 %s"},
      {1, OS_CFGTAG_FORCE_GUI, ""},
      {1, OS_CFGTAG_ROOTPATH, ""},
      {2, OS_CFGTAG_COMPANYNAME, "Velmora Sistra Inc."},
      {2, OS_CFGTAG_SERVICENAME, "velmorasistraincscanner"},
      {3, OS_CFGTAG_SIMULATION, "false"},
      {5, OS_CFGTAG_JPEGQUANTIZATION_Y_00, ""},
  };
  for (const Expected& e : expected) EXPECT_STREQ(e.value, body->Get(e.section, e.tag)) << e.section << " " << e.tag;
  std::string ones;
  for (int i = 0; i < 64; ++i) ones += "01";
  EXPECT_EQ(ones, body->Get(5, OS_CFGTAG_JPEGQUANTIZATION_CBCR_100));
  // A quantization table is 64 values of two hex digits each, so 128 characters.
  EXPECT_EQ(128u, strlen(body->Get(5, OS_CFGTAG_JPEGQUANTIZATION_Y_40)));
  // Callers read numbers with base 0.
  EXPECT_EQ(16777216L, strtol(body->Get(1, OS_CFGTAG_FORCE_FILECHUNKSIZE), COsCfg::GetThrowAwayPointer(), 0));
}

// The handle, with a process-wide configuration rooted in a private folder.
class CosCfgHandle : public coscfgtest::PrivateConfiguration {
 protected:
  // A member and not a local of SetUp, because the configuration goes on using the addresses
  // during the test.
  CallerTables m_tables;

  void SetUp() override {
    StartConfiguration({"09", "00", "00", "00", "02", "05", "2019"}, m_tables.Arguments().c_str());
  }
};

TEST_F(CosCfgHandle, StoresItselfLoadsAndForgetsItselfWhenDeleted) {
  EXPECT_EQ(m_pcfg, g_poscfg);
  EXPECT_STREQ("0", m_pcfg->Get(1, OS_CFGTAG_DEBUG));
  EXPECT_STREQ("09", m_pcfg->Get(1, OS_CFGTAG_VERSION_MAJORNUM));
  static const char kEntry42[] = "entry 42";
  m_tables.data[42] = kEntry42;
  EXPECT_EQ(kEntry42, m_pcfg->Get(1001, 1001));
  EXPECT_EQ(kEntry42, m_pcfg->Get("DSIDENTITY", "debug"));
  delete m_pcfg;
  // The pointer is cleared because the object is gone; deleting the handle must also reset
  // g_poscfg.
  m_pcfg = nullptr;
  EXPECT_EQ(nullptr, g_poscfg);
}

TEST_F(CosCfgHandle, UsersFolderUnderTheDesktopsGrandparentOrHome) {
  m_pcfg->Set(1, OS_CFGTAG_DESKTOPDIRECTORY, "/home/bob/Desktop");
  m_pcfg->Set(2, OS_CFGTAG_COMPANYNAMESHORT, "Velmora");
  char folder[512];
  // The user's name is put under the desktop's grandparent: /home/bob/Desktop gives /home, then
  // /home/ann. Without a name, null or empty, HOME is used instead.
  m_pcfg->GetUsersFolder("ann", folder, sizeof folder);
  EXPECT_STREQ("/home/ann/.velmora", folder);
  {
    testsupport::ScopedEnv home("HOME", "/home/bob");
    m_pcfg->GetUsersFolder(nullptr, folder, sizeof folder);
    EXPECT_STREQ("/home/bob/.velmora", folder);
  }
  m_pcfg->Set(2, OS_CFGTAG_COMPANYNAMESHORT, "Acme");
  testsupport::ScopedEnv home("HOME", m_dir.path().c_str());
  EXPECT_FALSE(m_pcfg->GetUsersFolder("", folder, sizeof folder));
  // The path is written even when the result is false, which here means that the folder does not
  // exist yet; after mkdir the same call returns true. "Acme" keeps its capital while "Velmora"
  // came out in lower case, so names are not lowered in general.
  EXPECT_EQ(m_dir / ".Acme", folder);
  ASSERT_EQ(0, mkdir(folder, 0755));
  EXPECT_TRUE(m_pcfg->GetUsersFolder("", folder, sizeof folder));
}
