// The resource compiler through its exported entry: tasks, the symbol table
// read from the headers, the three resource texts, merging of included
// sources, and the outputs checked by independent readers.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "drv/drv_dbcentry.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_services.h"
#include "tests/support/platform_test.h"
#include "tests/support/replaced_file.h"

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

// Tests compare the reply with these as a whole string, so a reply carrying any further text
// beside the status matches neither.
const char kSuccess[] = "<status>success</status>";
const char kFail[] = "<status>fail</status>";

// A header for a reader that goes line by line, not for a C++ compiler: the entries after the
// second closing brace belong to no enum and are still expected as symbols. The irregular lines
// are there on purpose: a tab indent, entries without a value, hexadecimal beside decimal, and a
// value that is itself a name from kLocale.
const char kDbDef[] =
    "// test header\n"
    "enum EDBID : int {\n"
    "  DB_ID_UNDEFINED = 0,\n"
    "  DB_ID_ACDLEARNMODE = 1,\n"
    "  DB_ID_ADDBORDER = 2,\n"
    "\tDB_ID_ALARMVOLUME = 7,\n"
    "  DB_ID_CALIBRATIONDIRECTORY = 39,\n"
    "  DB_ID_LANGUAGE = 152,\n"
    "};\n"
    "enum EDBBIN : int {\n"
    "  DB_BIN_SEARCH = 0,\n"
    "  DB_BIN_MACHINE = 1,\n"
    "  DB_BIN_BITONAL_FRONT = 2,\n"
    "  DB_BIN_BITONAL_REAR = 3,\n"
    "  DB_BIN_COLOR_FRONT = 4,\n"
    "  DB_BIN_COLOR_REAR = 5,\n"
    "  DB_BIN_UNUSED,\n"
    "  DB_BIN_LAST\n"
    "};\n"
    "  DB_ACCESS_READWRITE = 4,\n"
    "  DB_ACCESS_HEX = 0x4,\n"
    "  DB_DATATYPE_LONG = 1,\n"
    "  DB_DATATYPE_STRING = 2,\n"
    "  DB_CONTAINERTYPE_ENUM = 2,\n"
    "  DB_DEVICEDATA_NONE = 0x0,\n"
    "  DB_DEVICEDATA_FWADFFLATBEDZIBRO = 0x40,\n"
    "  DB_GROUP_EDGE = 0x400,\n"
    "  DB_GROUP_LEARN = 0x1000000,\n"
    "  DB_GROUP_SCANNER = 32,\n"
    "  DB_ID_ACDLEARNMODE_ENUM_FALSE = 1,\n"
    "  DB_ID_ACDLEARNMODE_ENUM_TRUE = 2,\n"
    "  DB_ID_ADDBORDER_ENUM_FALSE = 1,\n"
    "  DB_ID_ADDBORDER_ENUM_TRUE = 2,\n"
    "  DB_ID_LANGUAGE_ENUM_DE_DEU = OS_LANGUAGE_DE_DEU,\n";

// Gives DB_ID_LANGUAGE_ENUM_DE_DEU its number: kDbDef sets it to the name OS_LANGUAGE_DE_DEU,
// which resolves here to 31. A language named in db_def.h and absent here fails the symbol table.
const char kLocale[] =
    "enum EOSLANGUAGE {\n"
    "  OS_LANGUAGE_UNDEFINED = 0,\n"
    "  OS_LANGUAGE_DE_DEU = 31,\n"
    "  OS_LANGUAGE_EN_USA = 39,\n"
    "};\n";

// The first item has an empty lx id and an enum list, the second a filled id and no list. Inside
// en, db and lx alternate as pairs, a setting's enum name followed by its text; the counts of the
// two must agree.
const char kLookup[] =
    "<lookup_dbc>"
    "<item><db><id>DB_ID_ACDLEARNMODE</id></db><lx><id></id></lx><tw><grp>DB_GROUP_LEARN</grp><lx></lx></tw>"
    "<en><db>DB_ID_ACDLEARNMODE_ENUM_FALSE</db><lx>false</lx><db>DB_ID_ACDLEARNMODE_ENUM_TRUE</db><lx>true</lx></en>"
    "</item>"
    "<item><db><id>DB_ID_ALARMVOLUME</id></db><lx><id>alarmvolume</id></lx><tw><grp>DB_GROUP_SCANNER</grp><lx></lx>"
    "</tw></item>"
    "</lookup_dbc>";

// One header and one unit of each kind: enum, range and string. The range lists its colour bin
// before its bitonal bin and has a negative minimum, so the output shows both the reordering of
// bins and how negative numbers are printed.
const char kDatabase[] =
    "<db>\n<header>\n\t<id>default</id>\n\t<l_en_usa><![CDATA[Default & more]]></l_en_usa>\n</header>\n"
    "<enum id='DB_ID_ACDLEARNMODE' type='DB_DATATYPE_LONG'><bin id='DB_BIN_MACHINE'>"
    "<access>DB_ACCESS_READWRITE</access><default>DB_ID_ACDLEARNMODE_ENUM_FALSE</default>"
    "<currentenum>DB_ID_ACDLEARNMODE_ENUM_TRUE</currentenum><currentenum>DB_ID_ACDLEARNMODE_ENUM_FALSE</currentenum>"
    "</bin></enum>"
    "<range id='DB_ID_ALARMVOLUME' type='DB_DATATYPE_LONG' device='DB_DEVICEDATA_FWADFFLATBEDZIBRO'>"
    "<bin id='DB_BIN_COLOR_FRONT'><access>DB_ACCESS_READWRITE</access><default>1</default><min>-10</min>"
    "<max>200</max><step>1</step></bin>"
    "<bin id='DB_BIN_BITONAL_FRONT'><access>DB_ACCESS_READWRITE</access><default>2</default><min>1</min>"
    "<max>3</max><step>1</step></bin></range>"
    "<string id='DB_ID_CALIBRATIONDIRECTORY' type='DB_DATATYPE_STRING'><bin id='DB_BIN_MACHINE'>"
    "<access>DB_ACCESS_READWRITE</access><maxstringsize>255</maxstringsize><default></default></bin></string>"
    "</db>";

// Starts with a UTF-8 byte order mark, which the compiler must accept. The first item has six
// languages in the required order; the other two stop after English, which is logged but does not
// fail the compile. The texts also exercise the escapes: @n becomes a newline, and @@%s comes out
// as %s.
const char kLabels[] =
    "\xEF\xBB\xBF<labels>"
    "<item><label>tooltip_help</label><comment>the help button</comment><en_usa>Help</en_usa><ar_arb>x</ar_arb>"
    "<ch_chn>y</ch_chn><ch_twn>z</ch_twn><cs_cze>Napoveda</cs_cze><de_deu>Hilfe</de_deu></item>"
    "<item><label>two_lines</label><en_usa>one@ntwo</en_usa></item>"
    "<item><label>profiles_modified</label><en_usa><![CDATA[<changed> & @@%s]]></en_usa></item>"
    "</labels>";

// One compile folder: headers and sources in src/, outputs in out/, the
// services' layout relocated into the folder.
class DbcTest : public ::testing::Test {
 protected:
  // The folders must exist before the headers are written into src. Both headers are written here
  // because the tests supply only the .dbc sources; what a test leaves out is then a missing
  // source, not a missing symbol.
  void SetUp() override {
    m_src = m_dir / "src";
    m_out = m_dir / "out";
    RunProgram({"mkdir", "-p", m_src, m_out, m_dir / "root"}, nullptr);
    WriteFileText(m_src + "/db_def.h", kDbDef);
    WriteFileText(m_src + "/os_coslocale.h", kLocale);
    // Sends the services' files below this test's own root, where Logged() searches for them.
    m_relocate.reset(new ScopedEnv("VSQ_SHGETFOLDERPATH", (m_dir / "root").c_str()));
    m_arguments.reset(new ScopedEnv("VSQ_OSSERVICESARGUMENTS", nullptr));
  }
  void Source(const std::string& a_name, const std::string& a_text) { WriteFileText(m_src + "/" + a_name, a_text); }
  // The paths and a_extra are pasted into the XML unescaped, so a_extra has to be markup that may
  // stand directly inside dbc.
  std::string Task(const std::string& a_target, const std::string& a_extra = "") {
    return "<dbc><source>" + m_src + "</source><destination>" + m_out + "</destination><target>" + a_target +
           "</target>" + a_extra + "</dbc>";
  }
  // Copies the reply into a std::string, so EXPECT_EQ against kSuccess or kFail compares text and
  // not pointers.
  std::string Run(const std::string& a_task) { return DbcEntry(a_task.c_str()); }
  // Returns a marker for an absent file, so a test can tell an output that was not written from
  // one written empty.
  std::string Output(const std::string& a_name) {
    const std::string path = m_out + "/" + a_name;
    return FileExists(path) ? ReadFileText(path) : std::string("<missing>");
  }
  // Everything the runs logged.
  std::string Logged() {
    std::string files, text;
    // find ends each path with a newline, which the loop below relies on: it takes the text up to
    // each newline and would drop a last path without one.
    RunProgram({"find", m_dir / "root", "-name", "*.log", "-type", "f"}, &files);
    size_t start = 0;
    for (size_t end; (end = files.find('\n', start)) != std::string::npos; start = end + 1)
      text += ReadFileText(files.substr(start, end - start));
    return text;
  }
  // Searches whatever the log files hold at that moment, not just the lines of the latest run. In
  // a test with several runs, a message tells the cases apart only if it differs between them.
  bool LoggedHas(const std::string& a_text) { return Logged().find(a_text) != std::string::npos; }

  // Declared before the environment overrides, so it is destroyed after them: members are
  // destroyed in reverse order.
  TempDir m_dir;
  std::string m_src, m_out;
  std::unique_ptr<ScopedEnv> m_relocate, m_arguments;
};

}  // namespace

// A null task gets the ordinary fail reply, not a null return. The argument text is compared
// exactly, tabs and newlines included.
TEST_F(DbcTest, NullTaskFailsAfterStartingFromTheFixedArguments) {
  EXPECT_STREQ(kFail, DbcEntry(nullptr));
  EXPECT_STREQ(
      "<arguments>\n\t<uniquename>driver</uniquename>\n\t<entity>driver</entity>\n\t<loglevel>0</loglevel>\n"
      "</arguments>",
      g_szOsXml);
}

// Lookup and database sources are present and labels.dbc is not, so the component and product
// cases get as far as the labels check and differ only in their message. Targets are case
// sensitive: "Component" is not "component". The 1100 characters in oslib are more than the task
// reader accepts for that field.
TEST_F(DbcTest, TasksThatCannotRun) {
  Source("lookup.dbc", kLookup);
  Source("database.dbc", kDatabase);
  struct Case {
    std::string task, logged;
  } cases[] = {
      {"<dbc><source>" + m_src + "</source><destination>" + m_out + "</destination></dbc>",
       "Source, destination or target missing..."},
      {Task("Component"), "Unrecognized target...<Component>"},
      {Task("component"), "labels.dbc is missing..."},
      {Task("product"), "labels.dbc and LABELS resource is missing..."},
      {Task("component", "<oslib>" + std::string(1100, 'x') + "</oslib>"), "NodeGetContent failed..."},
      {"<dbc><unclosed>", "DocumentLoad failed..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kFail, Run(c.task)) << c.task;
    EXPECT_TRUE(LoggedHas(c.logged)) << c.logged;
  }
  // Both sources are good, yet neither output exists: the missing labels are noticed before
  // anything is written.
  EXPECT_EQ("<missing>", Output("lookup.edres"));
  EXPECT_EQ("<missing>", Output("database.edres"));
}

TEST_F(DbcTest, ProductCompilesAllThreeAndTheHeadersCountTrue) {
  Source("lookup.dbc", kLookup);
  Source("database.dbc", kDatabase);
  Source("labels.dbc", kLabels);
  ASSERT_EQ(kSuccess, Run(Task("product")));

  // The header numbers are hexadecimal. bytes is the length of the whole file, header included:
  // 0x134 is 308. records and enums hold the count less one, so two items and two enum values both
  // give 000001. Group 32 is printed as 20.
  const std::string lookup = Output("lookup.edres");
  EXPECT_EQ(
      "<lookup bytes='000134' records='000001' enums='000001'><a>DB_ID_ACDLEARNMODE</a><b>1</b><c></c>"
      "<k>1000000</k><l></l><Z><l>DB_ID_ACDLEARNMODE_ENUM_FALSE</l><m>1</m><n>false</n>"
      "<l>DB_ID_ACDLEARNMODE_ENUM_TRUE</l><m>2</m><n>true</n></Z>"
      "<a>DB_ID_ALARMVOLUME</a><b>7</b><c>alarmvolume</c><k>20</k><l></l></lookup>",
      lookup);

  // Values are printed in hexadecimal as 32-bit numbers: -10 becomes fffffff6, 200 becomes c8,
  // setting 39 becomes 27 and the string size 255 becomes ff. The bitonal bin (2) comes before the
  // colour bin (4) although the source has them the other way round, while the current enum values
  // keep their source order, 2 then 1. A unit without a device attribute gets 0 in c.
  const std::string database = Output("database.edres");
  EXPECT_EQ(
      "<db bytes='00019e' records='000002' enums='000001'><H>\n\t<id>default</id>\n\t<l_en_usa><![CDATA[Default & "
      "more]]></l_en_usa>\n</H>"
      "<E><a>1</a><b>1</b><c>0</c><M><d>4</d><e>1</e><f>2</f><f>1</f></M></E>"
      "<R><a>7</a><b>1</b><c>40</c><BF><d>4</d><e>2</e><f>1</f><g>3</g><h>1</h></BF>"
      "<CF><d>4</d><e>1</e><f>fffffff6</f><g>c8</g><h>1</h></CF></R>"
      "<S><a>27</a><b>2</b><c>0</c><M><d>4</d><e>ff</e><f><![CDATA[]]></f></M></S></db>",
      database);

  // Here bytes counts only what follows endlangs, and records is the number of labels plus one:
  // three labels give 4. The size beside each language is the sum of its texts with one terminator
  // each. For en_usa that is 4+1 for Help, 7+1 for the two lines and 14+1 for the last text, 28 or
  // 0x1c; for the label names 13+10+18 is 41 or 0x29.
  const std::string labels = Output("labels.edres");
  EXPECT_EQ(
      "<labels bytes='0000b1' records='000004'><a>bytes=000029,0</a><en_usa>bytes=00001c,1</en_usa>"
      "<ar_arb>bytes=000002,2</ar_arb><ch_chn>bytes=000002,3</ch_chn><ch_twn>bytes=000002,4</ch_twn>"
      "<cs_cze>bytes=000009,5</cs_cze><de_deu>bytes=000006,6</de_deu><endlangs></endlangs>"
      "<a>tooltip_help</a><c>Help</c><d>x</d><e>y</e><f>z</f><g>Napoveda</g><h>Hilfe</h>"
      "<a>two_lines</a><c>one\ntwo</c>"
      "<a>profiles_modified</a><c><![CDATA[<changed> & %s]]></c></labels>",
      labels);
  EXPECT_TRUE(LoggedHas("Wrong number of languages at label <two_lines>..."));

  // Independent readers: xmllint takes every output, and Python recounts
  // every header from the text.
  const char* recount =
      "import re,sys\n"
      "for p in sys.argv[1:]:\n"
      "  t=open(p,'rb').read()\n"
      "  if p.endswith('labels.edres'):\n"
      "    body=t.split(b'<endlangs></endlangs>',1)[1]\n"
      "    n=int(re.search(rb\"bytes='(\\w+)'\",t).group(1),16)\n"
      "    r=int(re.search(rb\"records='(\\w+)'\",t).group(1),16)\n"
      "    assert n==len(body),(p,n,len(body))\n"
      "    assert r==body.count(b'<a>')+1,p\n"
      "  else:\n"
      "    m=re.match(rb\"<\\w+ bytes='(\\w+)' records='(\\w+)' enums='(\\w+)'>\",t)\n"
      "    b,r,e=[int(x,16) for x in m.groups()]\n"
      "    assert b==len(t),(p,b,len(t))\n"
      "    if p.endswith('lookup.edres'):\n"
      "      assert r==t.count(b'<a>')-1 and e==t.count(b'<m>')-1,p\n"
      "    else:\n"
      "      f=sum(x.count(b'<f>') for x in re.findall(rb'<E>.*?</E>',t))\n"
      "      assert r==len(re.findall(rb'<[ERS]><a>',t))-1 and e==f-1,p\n"
      "print('ok')\n";
  std::string out;
  // The exact strings above would also have to be edited after a change of format; this recount
  // derives the header numbers from the text itself. A failed assert makes Python exit with a
  // nonzero status, and out then holds what it printed.
  EXPECT_EQ(0, RunProgram({"python3", "-c", recount, m_out + "/lookup.edres", m_out + "/database.edres",
                           m_out + "/labels.edres"},
                          &out))
      << out;
  for (const char* name : {"lookup.edres", "database.edres", "labels.edres"})
    EXPECT_EQ(0, RunProgram({"xmllint", "--noout", m_out + "/" + name}, nullptr)) << name;
}

// Each output is written whole to a new file renamed over its name: a
// symbolic link standing there is replaced, never written through, and the
// file it led to stays as it was.
TEST_F(DbcTest, OutputsReplaceLinksAtTheirNames) {
  Source("lookup.dbc", kLookup);
  Source("database.dbc", kDatabase);
  Source("labels.dbc", kLabels);
  const std::string elsewhere = m_dir / "elsewhere";
  RunProgram({"mkdir", "-p", elsewhere}, nullptr);
  const char* const outputs[] = {"lookup.edres", "database.edres", "labels.edres"};
  for (const char* name : outputs) {
    WriteFileText(elsewhere + "/" + name, "untouched");
    // The link's target exists and holds known text, so a write that followed the link would show
    // up as changed content.
    ASSERT_EQ(0, symlink((elsewhere + "/" + name).c_str(), (m_out + "/" + name).c_str())) << name;
  }
  ASSERT_EQ(kSuccess, Run(Task("product")));
  for (const char* name : outputs) {
    EXPECT_EQ("untouched", ReadFileText(elsewhere + "/" + name)) << name << ": written through the link";
    struct stat sb;
    // lstat looks at the name itself. stat would follow a remaining link and report the regular
    // file behind it, and the check would pass wrongly.
    ASSERT_EQ(0, lstat((m_out + "/" + name).c_str(), &sb)) << name;
    EXPECT_TRUE(S_ISREG(sb.st_mode)) << name << ": still the link, not a file of its own";
    EXPECT_EQ(0, RunProgram({"xmllint", "--noout", m_out + "/" + name}, nullptr)) << name;
  }
  // Nothing but the outputs is left in the destination: no temporary file.
  std::string listing;
  // -A also lists names starting with a dot, so a hidden temporary file would be caught too.
  RunProgram({"ls", "-A", m_out}, &listing);
  EXPECT_EQ("database.edres\nlabels.edres\nlookup.edres\n", listing);
}

// An output rewritten keeps the bits of the file it replaces (never a
// setuid bit); one in a link's place or new gets 0644 within the umask.
TEST_F(DbcTest, OutputsKeepTheBitsOfTheFilesTheyReplace) {
  Source("lookup.dbc", kLookup);
  Source("database.dbc", kDatabase);
  Source("labels.dbc", kLabels);
  const char* const outputs[] = {"lookup.edres", "database.edres", "labels.edres"};
  for (const replacedfile::Case& c : replacedfile::FixedNameCases()) {
    SCOPED_TRACE(c.szLabel);
    // A fatal failure inside a helper function returns only from that helper; the macro makes it
    // end this test as well, before a run on a folder that was not set up.
    for (const char* name : outputs) ASSERT_NO_FATAL_FAILURE(replacedfile::Plant(m_out, name, c));
    // Each output is checked against the folder with the other two there.
    auto before = replacedfile::Entries(m_out);
    // One run writes all three outputs, so all three names belong in the expected listing,
    // whatever the case planted.
    before.insert(std::begin(outputs), std::end(outputs));
    ASSERT_EQ(kSuccess, Run(Task("product")));
    for (const char* name : outputs) replacedfile::ExpectReplaced(m_out, name, c, "<", before);
  }
}

namespace {

const testsupport::PlatformSetup kSymbolSetup = {"dbctest", "dbctest.log", 1, nullptr, true, false};

// The symbol table read straight from a header, without a whole task.
class DbcSymbols : public testsupport::PlatformTest {
 protected:
  DbcSymbols() : PlatformTest(kSymbolSetup) {}
  void SetUp() override {
    PlatformTest::SetUp();
    m_dbc.reset(new CDbc());
    // Names the folder LoadLookupTable reads db_def.h from. The locale header is put beside it
    // here; db_def.h is left to each test, since its content is what varies.
    COsString::SStrCpy(m_dbc->m_szInclude, sizeof m_dbc->m_szInclude, m_dir.path().c_str());
    m_dbc->m_blLookup = true;
    WriteFileText(m_dir / "os_coslocale.h", kLocale);
  }
  // Walks the table with an exact comparison, so it depends neither on the sort order nor on
  // LookupString, both of which are under test. Returns null for an absent name; the pointer leads
  // into m_dbc's own table and must not outlive it.
  const LookupTable* Find(const char* a_szName) {
    for (unsigned long i = 0; i < m_dbc->m_lLookupTableCount; ++i)
      if (strcmp(m_dbc->m_alookuptable[i].szName, a_szName) == 0) return &m_dbc->m_alookuptable[i];
    return nullptr;
  }
  std::unique_ptr<CDbc> m_dbc;
};

}  // namespace

TEST_F(DbcSymbols, HeaderLinesBecomeTypedSymbols) {
  WriteFileText(m_dir / "db_def.h", kDbDef);
  ASSERT_EQ(OS_STS_SUCCESS, m_dbc->LoadLookupTable());
  // type is the numeric value of the tag type chosen from the name. A name with _ENUM_ in it gets
  // 518 although it also starts with DB_ID_, which alone gives 513. Groups and device data take
  // hexadecimal, so 0x400 is 1024 and 0x40 is 64, while DB_ACCESS_HEX with 0x4 is expected as 0.
  // TRUE and ACCESS are in no header: the table holds names of its own.
  struct Expect {
    const char* name;
    int value;
    int type;
  } expects[] = {
      {"DB_ID_ADDBORDER", 2, 513},          {"DB_ID_ADDBORDER_ENUM_TRUE", 2, 518},
      {"DB_ID_ALARMVOLUME", 7, 513},        // indented with a tab
      {"DB_BIN_LAST", 6, 514},  // one past the accepted line before; DB_BIN_UNUSED is dropped
      {"DB_GROUP_EDGE", 1024, 520},         {"DB_GROUP_SCANNER", 32, 520},
      {"DB_ACCESS_HEX", 0, 517},            {"DB_DEVICEDATA_FWADFFLATBEDZIBRO", 64, 519},
      {"DB_DATATYPE_STRING", 2, 516},       {"DB_CONTAINERTYPE_ENUM", 2, 515},
      {"DB_ID_LANGUAGE_ENUM_DE_DEU", 31, 518}, {"TRUE", 1, 770},
      {"ACCESS", 0, 257},
  };
  for (const Expect& e : expects) {
    const LookupTable* slot = Find(e.name);
    ASSERT_NE(nullptr, slot) << e.name;
    EXPECT_EQ(e.value, slot->iValue) << e.name;
    EXPECT_EQ(e.type, (int)slot->edbtagtype) << e.name;
  }
  EXPECT_EQ(nullptr, Find("DB_BIN_UNUSED"));
  EXPECT_EQ(nullptr, Find("enum"));
  EXPECT_EQ(nullptr, Find("};"));
  // The sort ignores case; lookups do not.
  for (unsigned long i = 1; i < m_dbc->m_lLookupTableCount; ++i)
    EXPECT_LE(strcasecmp(m_dbc->m_alookuptable[i - 1].szName, m_dbc->m_alookuptable[i].szName), 0);
  // "true" and "TRUE" are equal to the sort, so a lookup comparing the way the sort does would
  // find 1 here. The -1 for a name not found shows that the match is exact.
  EXPECT_EQ(-1, m_dbc->LookupString("true"));
  EXPECT_EQ(1, m_dbc->LookupString("TRUE"));
}

TEST_F(DbcSymbols, MissingLanguageOrHeaderFailsTheTable) {
  // kLocale has no OS_LANGUAGE_XX_YYY, so the name on the right cannot be turned into a number and
  // the load fails as a whole.
  WriteFileText(m_dir / "db_def.h", "  DB_ID_LANGUAGE_ENUM_XX = OS_LANGUAGE_XX_YYY,\n");
  EXPECT_EQ(OS_STS_FAIL, m_dbc->LoadLookupTable());
  unlink((m_dir / "db_def.h").c_str());
  EXPECT_EQ(OS_STS_FAIL, m_dbc->LoadLookupTable());
  // The locale header beside the build tree is preferred when it exists.
  TempDir nested;
  // Seen from the include folder a/b, the preferred header lies two levels up in os/built. The two
  // locale headers give different numbers, 77 and 31, so the value found tells which one was read.
  RunProgram({"mkdir", "-p", nested / "a/b", nested / "os/built"}, nullptr);
  WriteFileText(nested / "a/b/db_def.h", "  DB_ID_LANGUAGE_ENUM_DE_DEU = OS_LANGUAGE_DE_DEU,\n");
  WriteFileText(nested / "a/b/os_coslocale.h", "  OS_LANGUAGE_DE_DEU = 31,\n");
  WriteFileText(nested / "os/built/os_coslocale.h", "  OS_LANGUAGE_DE_DEU = 77,\n");
  COsString::SStrCpy(m_dbc->m_szInclude, sizeof m_dbc->m_szInclude, (nested / "a/b").c_str());
  // The same object failed to load twice before this, so a failed load must leave it fit for
  // another one.
  ASSERT_EQ(OS_STS_SUCCESS, m_dbc->LoadLookupTable());
  EXPECT_EQ(77, m_dbc->LookupString("DB_ID_LANGUAGE_ENUM_DE_DEU"));
}

TEST_F(DbcSymbols, HeaderThatWouldOverflowTheTableIsRefused) {
  std::string header;
  // Makes 65536 distinct names, DB_ID_S0 to DB_ID_S65535. The table also has to hold its own
  // names, such as TRUE, and the load must report failure instead of writing past the end.
  for (int i = 0; i < 65536; ++i) header += "  DB_ID_S" + std::to_string(i) + " = " + std::to_string(i) + ",\n";
  WriteFileText(m_dir / "db_def.h", header);
  EXPECT_EQ(OS_STS_FAIL, m_dbc->LoadLookupTable());
}

// The three cases are an item without its group, an enum list with three db names against two lx
// texts (hence "3 2" in the message), and an item whose id is empty. labels.dbc is present so that
// the compile does not stop at its absence.
TEST_F(DbcTest, LookupItemsThatAreRefused) {
  Source("labels.dbc", "<labels></labels>");
  struct Case {
    std::string source, logged;
  } cases[] = {
      {"<lookup_dbc><item><db><id>DB_ID_ADDBORDER</id></db><lx><id>a</id></lx><tw><lx></lx></tw></item></lookup_dbc>",
       "Missing field...0x7"},
      {"<lookup_dbc><item><db><id>DB_ID_ADDBORDER</id></db><lx><id>a</id></lx><tw><grp>DB_GROUP_EDGE</grp><lx></lx>"
       "</tw><en><db>DB_ID_ADDBORDER_ENUM_TRUE</db><lx>t</lx><db>DB_ID_ADDBORDER_ENUM_FALSE</db><lx>f</lx>"
       "<db>DB_ID_ADDBORDER_ENUM_TRUE</db></en></item></lookup_dbc>",
       "Mismatch of db/lx fields in enum...3 2"},
      {"<lookup_dbc><item><db><id></id></db></item></lookup_dbc>", "Every item must have an EDBID value..."},
  };
  for (const Case& c : cases) {
    Source("lookup.dbc", c.source);
    EXPECT_EQ(kFail, Run(Task("component"))) << c.logged;
    EXPECT_TRUE(LoggedHas(c.logged)) << c.logged;
    // No output is removed between the cases because none of them may write one.
    EXPECT_EQ("<missing>", Output("lookup.edres"));
  }
}

// A name the headers do not define is printed, every one of them, and then
// fails the compile: a resource would otherwise lack the value silently.
TEST_F(DbcTest, UnrecognizedNamesFailTheCompileAfterAllArePrinted) {
  Source("labels.dbc", "<labels></labels>");
  // kDbDef defines only FALSE and TRUE for DB_ID_ADDBORDER, so the MAYBE here and the STALE below
  // are well-formed names without a value.
  const std::string lookup =
      "<lookup_dbc><item><db><id>DB_ID_ADDBORDER</id></db><lx><id>a</id></lx><tw><grp>DB_GROUP_EDGE</grp><lx></lx>"
      "</tw><en><db>DB_ID_ADDBORDER_ENUM_MAYBE</db><lx>m</lx></en></item></lookup_dbc>";
  const std::string enumeration =
      "<db><enum id='DB_ID_ADDBORDER' type='DB_DATATYPE_LONG'><bin id='DB_BIN_MACHINE'>"
      "<access>DB_ACCESS_READWRITE</access><default>DB_ID_ADDBORDER_ENUM_TRUE</default>"
      "<currentenum>DB_ID_ADDBORDER_ENUM_STALE</currentenum></bin></enum></db>";
  const std::string defaultValue =
      "<db><enum id='DB_ID_ADDBORDER' type='DB_DATATYPE_LONG'><bin id='DB_BIN_MACHINE'>"
      "<access>DB_ACCESS_READWRITE</access><default>DB_ID_ADDBORDER_ENUM_STALE</default>"
      "<currentenum>DB_ID_ADDBORDER_ENUM_TRUE</currentenum></bin></enum></db>";
  struct Case {
    std::string lookup, database, output;
  } cases[] = {
      {lookup, "<db></db>", "lookup.edres"},
      {"<lookup_dbc></lookup_dbc>", enumeration, "database.edres"},
      {"<lookup_dbc></lookup_dbc>", defaultValue, "database.edres"},
  };
  for (const Case& c : cases) {
    Source("lookup.dbc", c.lookup);
    Source("database.dbc", c.database);
    // A run for one case can write outputs that a later case expects to be absent. Removing the
    // file first makes the check below speak about this run alone.
    RunProgram({"rm", "-f", m_out + "/" + c.output}, nullptr);
    EXPECT_EQ(kFail, Run(Task("product"))) << c.database;
    EXPECT_EQ("<missing>", Output(c.output)) << c.database;
  }
  EXPECT_TRUE(LoggedHas("Unrecognized names in lookup.dbc...1"));
  EXPECT_TRUE(LoggedHas("Unrecognized names in database.dbc...1"));
}

// A label text holding both markup and "]]>" stays well-formed: the CDATA
// section is split where the text would close it.
TEST_F(DbcTest, LabelTextHoldingCdataEndStaysWellFormed) {
  Source("lookup.dbc", "<lookup_dbc></lookup_dbc>");
  Source("database.dbc", "<db></db>");
  // The parser joins the two sections into the text a <b> ]]> c. Written back as a single section,
  // it would end at the inner ]]>; the output must split it again between ]] and >.
  Source("labels.dbc", "<labels><item><label>x</label><en_usa><![CDATA[a <b> ]]]]><![CDATA[> c]]></en_usa></item>"
                       "</labels>");
  ASSERT_EQ(kSuccess, Run(Task("product")));
  EXPECT_NE(std::string::npos,
            Output("labels.edres").find("<a>x</a><c><![CDATA[a <b> ]]]]><![CDATA[> c]]></c></labels>"));
  EXPECT_EQ(0, RunProgram({"xmllint", "--noout", m_out + "/labels.edres"}, nullptr));
}

TEST_F(DbcTest, EmptySourcesWriteTheirEmptyHeaders) {
  Source("lookup.dbc", "<lookup_dbc></lookup_dbc>");
  Source("database.dbc", "<db></db>");
  Source("labels.dbc", "<labels></labels>");
  ASSERT_EQ(kSuccess, Run(Task("product")));
  // With nothing compiled, the count less one is -1, printed in six digits as ffffff. bytes is
  // still the length of the file: 0x40 is the 64 characters of the lookup line, 0x38 the 56 of the
  // database line.
  EXPECT_EQ("<lookup bytes='000040' records='ffffff' enums='ffffff'></lookup>", Output("lookup.edres"));
  EXPECT_EQ("<db bytes='000038' records='ffffff' enums='ffffff'></db>", Output("database.edres"));
  // The rules for labels differ: bytes covers only the closing tag, 9 characters, and records is
  // zero labels plus one.
  EXPECT_EQ("<labels bytes='000009' records='000001'><a>bytes=000000,0</a><endlangs></endlangs></labels>",
            Output("labels.edres"));
}

TEST_F(DbcTest, LanguagesOutOfOrderFailTheLabels) {
  Source("lookup.dbc", "<lookup_dbc></lookup_dbc>");
  Source("database.dbc", "<db></db>");
  // ch_chn directly follows en_usa, skipping ar_arb, which comes between them in kLabels.
  // Languages may be left off at the end of an item, as two_lines shows, but not skipped in the
  // middle, because the text after the gap would stand in the wrong place.
  Source("labels.dbc", "<labels><item><label>x</label><en_usa>a</en_usa><ch_chn>b</ch_chn></item></labels>");
  EXPECT_EQ(kFail, Run(Task("product")));
  EXPECT_TRUE(LoggedHas("Labels for a language are not in the proper order <ch_chn at 1>..."));
  // The database compiled before the labels stays; nothing is rolled back.
  EXPECT_NE("<missing>", Output("database.edres"));
  EXPECT_EQ("<missing>", Output("labels.edres"));
  // A text too long for the escape buffer fails instead of being cut.
  Source("labels.dbc", "<labels><item><label>x</label><en_usa>" + std::string(9000, 'a') + "</en_usa></item></labels>");
  EXPECT_EQ(kFail, Run(Task("component")));
}

TEST_F(DbcTest, DatabaseBinsAndListsAreBounded) {
  Source("lookup.dbc", "<lookup_dbc></lookup_dbc>");
  Source("labels.dbc", "<labels></labels>");
  std::string many;
  // 129 entries are more than one bin's list of current values takes; the unit has to be refused,
  // not cut short.
  for (int i = 0; i < 129; ++i) many += "<currentenum>DB_ID_ADDBORDER_ENUM_TRUE</currentenum>";
  Source("database.dbc", "<db><enum id='DB_ID_ADDBORDER' type='DB_DATATYPE_LONG'><bin id='DB_BIN_MACHINE'>"
                         "<access>DB_ACCESS_READWRITE</access>" + many + "</bin></enum></db>");
  EXPECT_EQ(kFail, Run(Task("product")));
  // DB_GROUP_EDGE is a defined name, so the symbol lookup succeeds with 1024. The refusal comes
  // from the range check on the bin, which must happen before the number is used to pick one.
  Source("database.dbc", "<db><enum id='DB_ID_ADDBORDER' type='DB_DATATYPE_LONG'><bin id='DB_GROUP_EDGE'>"
                         "<access>DB_ACCESS_READWRITE</access></bin></enum></db>");
  EXPECT_EQ(kFail, Run(Task("product")));
  EXPECT_TRUE(LoggedHas("bin out of range..."));
}

TEST_F(DbcTest, IncludedSourcesMergeWithTheFirstDefinitionKept) {
  Source("lookup.dbc", "<lookup_dbc></lookup_dbc>");
  const std::string unit1 = "<range id='DB_ID_ALARMVOLUME' type='DB_DATATYPE_LONG'><bin id='DB_BIN_MACHINE'>"
                            "<access>DB_ACCESS_READWRITE</access><default>";
  const std::string unit2 = "</default><min>0</min><max>9</max><step>1</step></bin></range>";
  // The main file's range has default 1 and the one in a.dbc default 2; the output must show 1,
  // the main file's own unit coming first.
  Source("database.dbc", "<db include='a.dbc,b.dbc'>" + unit1 + "1" + unit2 + "</db>");
  // The string unit here has an extra attribute that the one in b.dbc lacks. The checks below
  // expect the text from b.dbc, although a.dbc is listed first.
  Source("a.dbc", "<db>" + unit1 + "2" + unit2 +
                      "<string id='DB_ID_CALIBRATIONDIRECTORY' type='DB_DATATYPE_STRING' extra='x'><bin "
                      "id='DB_BIN_MACHINE'><access>DB_ACCESS_READWRITE</access><default>from a</default></bin>"
                      "</string></db>");
  // The byte order mark stands at the start of an included file, where it must not end up in the
  // middle of the merged text.
  Source("b.dbc", "\xEF\xBB\xBF<db><string id='DB_ID_CALIBRATIONDIRECTORY' type='DB_DATATYPE_STRING'><bin "
                  "id='DB_BIN_MACHINE'><access>DB_ACCESS_READWRITE</access><default>from b</default></bin>"
                  "</string></db>");
  // Help and help count as the same label: the main file's spelling and text stay, the included
  // duplicate is dropped, and the new label other is added after it.
  Source("labels.dbc", "<labels include='l1.dbc'><item><label>Help</label><en_usa>main</en_usa></item></labels>");
  Source("l1.dbc", "<labels><item><label>help</label><en_usa>included</en_usa></item>"
                   "<item><label>other</label><en_usa>more</en_usa></item></labels>");
  ASSERT_EQ(kSuccess, Run(Task("product")));
  const std::string database = Output("database.edres");
  EXPECT_NE(std::string::npos, database.find("<R><a>7</a><b>1</b><c>0</c><M><d>4</d><e>1</e>")) << database;
  EXPECT_NE(std::string::npos, database.find("from b")) << database;
  EXPECT_EQ(std::string::npos, database.find("from a")) << database;
  EXPECT_EQ(std::string::npos, database.find("<H>")) << database;  // the merge keeps units only
  const std::string labels = Output("labels.edres");
  EXPECT_NE(std::string::npos, labels.find("<a>Help</a><c>main</c><a>other</a><c>more</c></labels>")) << labels;
}

TEST_F(DbcTest, IncludesThatCannotBeFollowed) {
  Source("lookup.dbc", "<lookup_dbc></lookup_dbc>");
  Source("labels.dbc", "<labels></labels>");
  // The first case differs from the file's own name only in case and must still be recognised as
  // the file itself. The second names a file this test does not write. In the third, x.dbc leads
  // back to database.dbc, which has to be detected across files or the includes would never end.
  struct Case {
    std::string main, other, logged;
  } cases[] = {
      {"<db include='DATABASE.DBC'></db>", "<db/>", "File Includes Itself"},
      {"<db include='missing.dbc'></db>", "<db/>", "OpenSource Failed to Open Included File"},
      {"<db include='x.dbc'></db>", "<db include='database.dbc'></db>", "File Includes Itself"},  // a cycle
  };
  for (const Case& c : cases) {
    Source("database.dbc", c.main);
    Source("x.dbc", c.other);
    EXPECT_EQ(kFail, Run(Task("product"))) << c.main;
    EXPECT_TRUE(LoggedHas(c.logged)) << c.logged;
  }
}

TEST_F(DbcTest, ProductWithoutLookupSourceUsesTheLibrarysResource) {
  Source("database.dbc", "<db></db>");
  Source("labels.dbc", "<labels></labels>");
  // The test program itself carries no LOOKUP resource.
  EXPECT_EQ(kFail, Run(Task("product")));
  EXPECT_TRUE(LoggedHas("lookup.dbc is missing..."));
}

// The library's own dictionary: a record for every setting, 1 to 314 in id
// order; 156 and 157 name no setting and have none.
TEST(DbcLibrary, OwnLookupHoldsEverySettingInIdOrder) {
  COsResource resource;
  ASSERT_EQ(OS_STS_SUCCESS, resource.Open(DRV_LIBRARY_PATH, "LOOKUP", OS_RESOURCETYPE_FILE));
  // Built from pointer and size, so nothing relies on a terminator after the resource. The string
  // is a copy and does not depend on the resource staying open.
  const std::string text(static_cast<const char*>(resource.GetPointer()), resource.GetSize());
  EXPECT_EQ(0u, text.find("<lookup bytes='")) << text.substr(0, 80);
  // 0x137 is 311, one less than the 312 records: the ids 1 to 314 without the two unused ones.
  EXPECT_NE(std::string::npos, text.find("records='000137'"));
  // The ids are printed in hexadecimal, so the match allows a to f and the conversion below uses
  // base 16. Comparing the lists as they stand checks order and duplicates as well as presence.
  std::regex id("<b>([0-9a-f]+)</b>");
  std::vector<long> ids;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
    ids.push_back(std::stol((*it)[1].str(), nullptr, 16));
  std::vector<long> expected;
  for (long i = 1; i <= 314; ++i)
    if (i != 156 && i != 157) expected.push_back(i);
  EXPECT_EQ(expected, ids);
  resource.Close();
  ASSERT_EQ(OS_STS_SUCCESS, resource.Open(DRV_LIBRARY_PATH, "LABELS", OS_RESOURCETYPE_FILE));
  const std::string labels(static_cast<const char*>(resource.GetPointer()), resource.GetSize());
  // The letters from c on follow the language order of kLabels, so c is the English text and h the
  // German one.
  EXPECT_NE(std::string::npos, labels.find("<a>tooltip_help</a><c>Help</c><d>Help</d><e>Help</e><f>Help</f><g>Help</g><h>Hilfe</h>"));
  char version[32];
  EXPECT_EQ(OS_STS_SUCCESS, COsResource::GetVersion(DRV_LIBRARY_PATH, version, sizeof version, "VERSION", true));
  EXPECT_STREQ("1.0", version);
}
