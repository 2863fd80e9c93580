// The electronic stamp and the printer's specific date and time: the stamp
// colours and their device form, the template the device takes, the master
// switches, and the date and time forms checked day by day and minute by
// minute against Python's calendar.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "db/id/db_id_stampgraphicfilename.h"
#include "db/id/rule/db_rule_printerclock.h"
#include "db/id/rule/db_rule_stamp.h"
#include "tests/db/test_dbrules_support.h"
#include "tests/support/support.h"

namespace {

using namespace dbrules;

// Runs the script with python3 and gives back its output as a set of distinct lines. A failed run
// is only recorded by the EXPECT, so the callers test the size of the set before they trust it as
// a reference: an empty or short set would otherwise turn every valid text into a mismatch.
std::set<std::string> PythonLines(const std::string& a_script) {
  std::string output;
  EXPECT_EQ(testsupport::RunProgram({"python3", "-c", a_script}, &output), 0);
  std::set<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// Pads to two digits, 7 becoming "07", because Python's %m, %d, %H and %M print that way and the
// texts are compared as strings. Holds for 0 to 99; a negative or three-digit number would not
// come out two characters long.
std::string Two(int a_i) { return (a_i < 10 ? "0" : "") + std::to_string(a_i); }

// Python lists the days that exist, and the loops then offer every combination of month 00 to 13
// and day 00 to 32. The values just outside the calendar are there on purpose, so that refusals
// are checked as well as acceptances.
TEST(PrinterClockForms, EveryDayFrom1900To2100AgreesWithPython) {
  std::set<std::string> days = PythonLines(
      "import datetime\n"
      "d = datetime.date(1900, 1, 1)\n"
      "while d.year <= 2100:\n"
      "    print(d.strftime('%Y/%m/%d'))\n"
      "    d += datetime.timedelta(days=1)\n");
  // 201 years of 365 days are 73365, and the 49 leap days from 1904 to 2096 make 73414; 1900 and
  // 2100 have no 29 February, 2000 has one.
  ASSERT_EQ(days.size(), 73414u);
  for (int year = 1900; year <= 2100; year++)
    for (int month = 0; month <= 13; month++)
      for (int day = 0; day <= 32; day++) {
        std::string text = std::to_string(year) + "/" + Two(month) + "/" + Two(day);
        // The checker must accept a text exactly when Python printed it. ASSERT stops at the first
        // difference, since a broken rule could otherwise report thousands.
        ASSERT_EQ(dbrule::IsPrinterDate(text.c_str()), days.count(text) == 1) << text;
      }
}

// The same comparison for the time of day: 100 hours by 100 minutes give 10000 texts, of which
// only the 1440 that Python prints, 00:00 to 23:59, may be accepted.
TEST(PrinterClockForms, EveryMinuteAgreesWithPython) {
  std::set<std::string> minutes = PythonLines(
      "import datetime\n"
      "t = datetime.datetime(2000, 1, 1)\n"
      "for i in range(24 * 60):\n"
      "    print((t + datetime.timedelta(minutes=i)).strftime('%H:%M'))\n");
  ASSERT_EQ(minutes.size(), 1440u);
  for (int hour = 0; hour <= 99; hour++)
    for (int minute = 0; minute <= 99; minute++) {
      std::string text = Two(hour) + ":" + Two(minute);
      ASSERT_EQ(dbrule::IsPrinterTime(text.c_str()), minutes.count(text) == 1) << text;
    }
}

TEST(PrinterClockForms, TheExamplesAndMalformedTexts) {
  // The flag blDate picks which checker reads the text. Several refused texts have the right
  // length but the wrong shape, so a length test alone would pass them: "2024022900" has ten
  // characters and no slash, "2024/2/290" has its second slash one place early, and "1:234" has
  // its colon misplaced. The last row starts with a full-width digit, which is several bytes and
  // not an ASCII digit.
  const struct {
    const char* szText;
    bool blDate;
    bool blOk;
  } kCases[] = {
      {"2024/02/29", true, true},  {"2000/02/29", true, true},   {"2023/02/29", true, false},
      {"1900/02/29", true, false}, {"2024/13/01", true, false},  {"2024/00/10", true, false},
      {"2024/04/31", true, false}, {"2024-02-29", true, false},  {"2024022900", true, false},
      {"2024/2/290", true, false}, {"2024/02/2", true, false},   {"23:59", false, true},
      {"24:00", false, false},     {"12:60", false, false},      {"12345", false, false},
      {"1:234", false, false},     {"12:3", false, false},       {"１2:30", false, false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.blDate ? dbrule::IsPrinterDate(c.szText) : dbrule::IsPrinterTime(c.szText), c.blOk) << c.szText;
}

// The template is put in upper case, keeps its first two N, loses each later N and gets one Z at
// the end for each one lost, so the length stays the same: "nxnxnxn" becomes NXNXNXN, loses two N
// and ends as NXNXXZZ. The result is at most 63 bytes. With 61 letters a two-byte character ends
// exactly at byte 63 and stays; with 62 it would need byte 64 and goes whole.
TEST(StampTemplate, UpperCaseTwoNAndTheDevicesLength) {
  const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"abc", "ABC"},
      {"N1N2N3", "N1N23Z"},
      {"nxnxnxn", "NXNXXZZ"},
      {"", ""},
      {std::string(70, 'a'), std::string(63, 'A')},
      // A two-byte character across the cut is dropped whole.
      {std::string(62, 'a') + "\xC3\xA9" + "b", std::string(62, 'A')},
      {std::string(61, 'a') + "\xC3\xA9" + "b", std::string(61, 'A') + "\xC3\xA9"},
  };
  for (const auto& c : kCases) EXPECT_EQ(dbrule::StampTemplateNormal(c.in.c_str()), c.out) << c.in;
}

// Gives the rows a model with two switches, stamp text and stamp border, and the settings that
// depend on them. Each test calls Stamp first, as Text and Pass work on the settings it creates.
class StampRules : public dbscenario::Runner {
 protected:
  // Both switches start at 1, the value at which the access pass disables their dependents; 2
  // turns them on. The colour's access is a parameter, while the other settings start as
  // read-write.
  void Stamp(const char* a_szInquiry, EDBACCESS a_edbaccessColour, const char* a_szModel = "simduplex") {
    Build({a_szModel, a_szInquiry});
    Give({DB_ID_STAMPTEXT, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr});
    Give({DB_ID_STAMPBORDER, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr});
    Give({DB_ID_STAMPTEXTCOLORHEX, {kM}, a_edbaccessColour, {}, 0, nullptr});
    Give({DB_ID_STAMPTEXTTEMPLATE, {kM}, DB_ACCESS_READWRITE, {}, 0, nullptr});
    Give({DB_ID_STAMPTEXTSIZE, {kM}, DB_ACCESS_READWRITE, {6, 72, 1}, 12, nullptr});
    Give({DB_ID_STAMPBORDERTHICKNESS, {kM}, DB_ACCESS_READWRITE, {1, 10, 1}, 1, nullptr});
  }
  // The cast is unchecked, so this is only for settings that are strings, such as the colour and
  // the template, and only after Stamp has created them.
  CDbString* Text(EDBID a_edbid) { return static_cast<CDbString*>(CDbDatum::DbDatumFind(0, a_edbid, kM)); }
  // Runs the current-value pass as if the given setting had just changed; the rules see which
  // setting that is and may act only on their own. The lock is held for the whole pass.
  void Pass(CDbDatum* a_pdbdatum) {
    DbLock lock(m_database.get());
    m_database->FixCurrentAll(a_pdbdatum);
  }
};

TEST_F(StampRules, ColourTextsAreOneToSixHexDigitsAfterTheModifiabilityTest) {
  Stamp("", DB_ACCESS_READWRITE);
  CDbString* colour = Text(DB_ID_STAMPTEXTCOLORHEX);
  EXPECT_EQ(colour->Validate(0, "0aF9c"), OS_STS_SUCCESS);
  EXPECT_EQ(colour->Validate(0, ""), DB_STS_FAIL);
  EXPECT_EQ(colour->Validate(0, "1234567"), DB_STS_FAIL);
  EXPECT_EQ(colour->Validate(0, "12G4"), DB_STS_FAIL);
  // A null text is refused with the same status as an empty one and must not be read.
  EXPECT_EQ(colour->Validate(0, nullptr), DB_STS_FAIL);
  std::string log = testsupport::ReadFileText(m_logPath);
  EXPECT_NE(log.find("Hex Color string must be between 1 and 6 characters in length...<1234567>"), std::string::npos);
  EXPECT_NE(log.find("Invalid character in Hex Color string...<12G4>"), std::string::npos);
  // The text accepted above now gives a different status, so a setting that cannot be changed
  // answers for its access and not for the text.
  colour->SetAccess(DB_ACCESS_DISABLED);
  EXPECT_EQ(colour->Validate(0, "0aF9c"), DB_STS_NOTAVAILABLE);
}

TEST_F(StampRules, ColourReachesTheDeviceUnwrapped) {
  Stamp("", DB_ACCESS_READWRITE);
  CDbString* colour = Text(DB_ID_STAMPTEXTCOLORHEX);
  // The setting is marked for the same device data that MakeXml is asked for below.
  colour->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  COsXmlTask* task = CDbDatum::GetDbMakeXml()->GetXmlTask();
  task->StartTask(0, 0, nullptr);
  task->StartCommand("stampconfig", 1);
  // MakeXml takes its value as a long, so a string setting gets the address of its text; the text
  // has to stay alive during the call. The element is written into the command opened just before,
  // and the buffer is read only after command and task are finalized.
  colour->MakeXml((long)"0aF9c", DB_DEVICEDATA_FWADFFLATBED);
  task->FinalizeCommand("stampconfig");
  task->FinalizeTask();
  std::string xml = task->GetTaskBuffer();
  EXPECT_NE(xml.find("<stamptextcolorhex>0aF9c</stamptextcolorhex>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("CDATA"), std::string::npos) << xml;
}

// First the access pass, with both switches at 1, disables the dependents. Then the text switch
// goes to 2 and a single current-value pass must open them again, without another FixAccessAll.
TEST_F(StampRules, SwitchDecidesItsDependentsInTheSamePass) {
  Stamp("", DB_ACCESS_READWRITE);
  {
    DbLock lock(m_database.get());
    m_database->FixAccessAll();
  }
  EXPECT_EQ(Text(DB_ID_STAMPTEXTCOLORHEX)->GetAccess(), DB_ACCESS_DISABLED);
  EXPECT_EQ(CDbDatum::DbDatumFind(0, DB_ID_STAMPTEXTSIZE, kM)->GetAccess(), DB_ACCESS_DISABLED);
  CDbDatum* text = CDbDatum::DbDatumFind(0, DB_ID_STAMPTEXT, kM);
  text->SetCurrentLong(2);
  Pass(text);
  EXPECT_EQ(Text(DB_ID_STAMPTEXTCOLORHEX)->GetAccess(), DB_ACCESS_READWRITE);
  EXPECT_EQ(CDbDatum::DbDatumFind(0, DB_ID_STAMPTEXTSIZE, kM)->GetAccess(), DB_ACCESS_READWRITE);
  // The border's dependents follow their own switch only.
  EXPECT_EQ(CDbDatum::DbDatumFind(0, DB_ID_STAMPBORDERTHICKNESS, kM)->GetAccess(), DB_ACCESS_DISABLED);
}

TEST_F(StampRules, TemplateIsStoredInTheDevicesFormWhenChanged) {
  Stamp("", DB_ACCESS_READWRITE);
  CDbString* tmpl = Text(DB_ID_STAMPTEXTTEMPLATE);
  // Storing the text does not by itself give the device's form; the expected value is read after
  // the pass for the template has run. Upper case and the moved N are the visible result.
  tmpl->SetCurrentString("nxnxnxn");
  Pass(tmpl);
  EXPECT_STREQ(tmpl->GetCurrentString(), "NXNXXZZ");
  // Another setting's change leaves a template alone.
  tmpl->CopyCurrentString("abc");
  // The changed setting is now the text size. Had the template's rule run as well, "abc" would
  // read "ABC".
  Pass(CDbDatum::DbDatumFind(0, DB_ID_STAMPTEXTSIZE, kM));
  EXPECT_STREQ(tmpl->GetCurrentString(), "abc");
}

// Runs the default step over every setting of a model whose configuration has no "stamp" key. The
// access given as read-write must end as undefined, for the switches as well as for their
// dependents.
TEST_F(StampRules, WithoutTheStampKeyEveryStampSettingIsUnsupported) {
  Stamp("", DB_ACCESS_READWRITE, "simsimplex");
  ASSERT_FALSE(m_database->ConfigExists("stamp", DB_CONFIG_TARGET_SCANNER));
  for (CDbDatum* d = CDbDatum::DbDatumFindFirst(); d; d = CDbDatum::DbDatumFindNext(d)) dbscenario::FixDefault(d);
  for (EDBID id : {DB_ID_STAMPTEXT, DB_ID_STAMPBORDER, DB_ID_STAMPTEXTTEMPLATE, DB_ID_STAMPTEXTSIZE})
    EXPECT_EQ(CDbDatum::DbDatumFind(0, id, kM)->GetAccess(), DB_ACCESS_UNDEFINED) << id;
}

TEST_F(StampRules, WithTheStampKeyTheProfilesAccessStays) {
  Stamp("<supported><id>stamp</id></supported>", DB_ACCESS_READWRITE);
  ASSERT_TRUE(m_database->ConfigExists("stamp", DB_CONFIG_TARGET_SCANNER));
  for (CDbDatum* d = CDbDatum::DbDatumFindFirst(); d; d = CDbDatum::DbDatumFindNext(d)) dbscenario::FixDefault(d);
  for (EDBID id : {DB_ID_STAMPTEXT, DB_ID_STAMPBORDER, DB_ID_STAMPTEXTTEMPLATE, DB_ID_STAMPTEXTSIZE})
    EXPECT_EQ(CDbDatum::DbDatumFind(0, id, kM)->GetAccess(), DB_ACCESS_READWRITE) << id;
}

}  // namespace

namespace {

// The first bytes of a PNG file of the given size: the signature and the
// header chunk the size test reads.
std::string Png(unsigned int a_u32Width, unsigned int a_u32Height) {
  // The length 16 is passed because the literal holds zero bytes, at which a plain C string would
  // end: eight bytes of signature, the four-byte chunk length 13 and the name IHDR.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // Width, then height, each four bytes with the highest first, as PNG stores them: 200 becomes 00
  // 00 00 c8.
  for (unsigned int v : {a_u32Width, a_u32Height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += (char)((v >> shift) & 0xff);
  // Fills the five remaining header bytes and the four of the chunk's checksum, which makes 33
  // bytes in all whatever the picture size. No image data follows.
  bytes += std::string(9, '\0');
  return bytes;
}

// The size range bounds width times height, as the rows show: 50 by 50 is 2500 and fits, 200 by
// 200 is 40000 and does not, although each side alone would be below 10000.
const char kGraphics[] =
    "<supported><id>stamp</id></supported>"
    "<enum><id>stampgraphicfileformat</id><value>png</value><value>jpg</value></enum>"
    "<range><id>stampgraphicsize</id><rangemin>1</rangemin><rangemax>10000</rangemax></range>";

class StampGraphics : public dbscenario::Runner {
 protected:
  // The lookup table built for the file names is freed while the setting still exists, so before
  // the base class tears down. The pointer is null when a test never called Folder.
  void TearDown() override {
    if (m_pdatum) m_pdatum->FreeDynamicLookup2EnumTable();
    dbscenario::Runner::TearDown();
  }
  // The folder with the given files (name, bytes; empty bytes: a folder).
  std::string Folder(const std::vector<std::pair<std::string, std::string>>& a_files) {
    Build({"simduplex", kGraphics});
    Give({DB_ID_STAMPGRAPHIC, {kM}, DB_ACCESS_READWRITE, {1, 2}, 2, nullptr});
    Give({DB_ID_STAMPGRAPHICFILENAME, {kM}, DB_ACCESS_READWRITE, {1}, 1, nullptr});
    m_pdatum = static_cast<CSTAMPGRAPHICFILENAME*>(CDbDatum::DbDatumFind(0, DB_ID_STAMPGRAPHICFILENAME, kM));
    // The profile list gives no user folder here: the rows build from a
    // folder of their own.
    std::string folder = m_dir.path() + "/stamps";
    std::filesystem::create_directories(folder);
    for (const auto& file : a_files) {
      std::string path = folder + "/" + file.first;
      if (file.second.empty())
        std::filesystem::create_directory(path);
      else
        testsupport::WriteFileText(path, file.second);
    }
    return folder;
  }
  // Replaces the setting's list with what the folder holds now, under the database lock. Folder
  // must have run before, since it sets m_pdatum.
  int BuildList(const std::string& a_folder) {
    DbLock lock(m_database.get());
    return BuildListFromFolderContents(m_pdatum, a_folder.c_str());
  }
  // Gives the paths in list order. The list holds numbers only; each is looked up in the setting's
  // own table, whose szLexicon is the path.
  std::vector<std::string> Listed() {
    std::vector<std::string> paths;
    for (int i = 0; i < m_pdatum->GetCurrentItemCount(); i++)
      paths.push_back(m_database->LookupDbEnum(m_pdatum->GetLookup2(), m_pdatum->GetCurrentItem(i))->szLexicon);
    return paths;
  }
  CSTAMPGRAPHICFILENAME* m_pdatum = nullptr;
};

TEST_F(StampGraphics, OnlyPngFilesWithinTheSizeAreListed) {
  // Only a.png qualifies. b.png is too large, c.jpg has a permitted extension but no PNG bytes,
  // and x.png is a folder because its bytes are empty.
  std::string folder = Folder({{"a.png", Png(50, 50)},
                               {"b.png", Png(200, 200)},
                               {"c.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(40, 'j')},
                               {"x.png", ""}});
  EXPECT_EQ(BuildList(folder), 0);
  EXPECT_EQ(Listed(), std::vector<std::string>({folder + "/a.png"}));
  // The values of listed files start at 2, so 2 is the first file.
  EXPECT_EQ(m_pdatum->GetCurrentLongNoCallback(), 2);
  EXPECT_EQ(CountFolderContents(m_pdatum, folder.c_str()), 1u);
  // The path reaches the device in CDATA.
  m_pdatum->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  std::string xml = CaptureXml({{DB_ID_STAMPGRAPHICFILENAME, kM}});
  EXPECT_NE(xml.find("<![CDATA[" + folder + "/a.png]]>"), std::string::npos) << xml;
}

// Each format of the model is looked for anywhere in the name: e.jpg.png matches jpg and png and
// counts twice, f.png.bak matches png once, which makes 3. The paths are sorted before the
// comparison so that it does not depend on the folder's order.
TEST_F(StampGraphics, ANameWithTwoFormatsIsListedTwiceAndAMiddleExtensionCounts) {
  std::string folder = Folder({{"e.jpg.png", Png(10, 10)}, {"f.png.bak", Png(10, 10)}});
  BuildList(folder);
  std::vector<std::string> listed = Listed();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, std::vector<std::string>({folder + "/e.jpg.png", folder + "/e.jpg.png", folder + "/f.png.bak"}));
  EXPECT_EQ(CountFolderContents(m_pdatum, folder.c_str()), 3u);
}

TEST_F(StampGraphics, ASelectionSurvivesARebuildAndFallsBackWhenItsFileGoes) {
  std::string folder = Folder({{"a.png", Png(10, 10)}, {"b.png", Png(10, 10)}});
  BuildList(folder);
  std::vector<std::string> listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  // Value 3 is the second listed file, listed[1], as the numbering starts at 2. Its path is kept
  // because a rebuild may give the same file another number; the check after the rebuild therefore
  // compares paths.
  m_pdatum->SetCurrentLong(3);
  std::string chosen = listed[1];
  testsupport::WriteFileText(folder + "/c.png", Png(10, 10));
  EXPECT_EQ(CountFolderContents(m_pdatum, folder.c_str()), 3u);
  BuildList(folder);
  EXPECT_EQ(Listed().size(), 3u);
  EXPECT_STREQ(m_database->LookupDbEnum(m_pdatum->GetLookup2(), m_pdatum->GetCurrentLongNoCallback())->szLexicon,
               chosen.c_str());
  std::filesystem::remove(folder + "/" + chosen.substr(chosen.rfind('/') + 1));
  BuildList(folder);
  EXPECT_EQ(m_pdatum->GetCurrentLongNoCallback(), 2) << "the first listed file";
  // One of the three is already gone; std::filesystem::remove just returns false for a missing
  // file. With nothing left to list, the value falls to 0.
  for (const char* name : {"/a.png", "/b.png", "/c.png"}) std::filesystem::remove(folder + name);
  BuildList(folder);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(m_pdatum->GetCurrentLongNoCallback(), 0);
}

TEST_F(StampGraphics, APathHoldingTheCdataEndIsSplitForTheDevice) {
  std::string folder = Folder({{"q]]>x.png", Png(10, 10)}});
  BuildList(folder);
  ASSERT_EQ(Listed(), std::vector<std::string>({folder + "/q]]>x.png"}));
  m_pdatum->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  std::string xml = CaptureXml({{DB_ID_STAMPGRAPHICFILENAME, kM}});
  // The end mark inside the name would close the CDATA section early, so it is divided between two
  // sections: the first ends after "q]]", the second begins with ">x.png". A reader that joins
  // them gets the name back unchanged.
  EXPECT_NE(xml.find("q]]]]><![CDATA[>x.png]]>"), std::string::npos) << xml;
}

// The folder with a.png exists but is not the one the setting asks for: its path comes out empty,
// and an empty path must give an empty list and a count of 0 while the default step still
// succeeds.
TEST_F(StampGraphics, WithoutAUserProfileFolderNothingIsListedAndNothingIsRead) {
  Folder({{"a.png", Png(10, 10)}});
  char path[512];
  GetStampGraphicPath(m_pdatum, path);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(m_pdatum->FixDefault(), OS_STS_SUCCESS);
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(CountFolderContents(m_pdatum, ""), 0u);
}

}  // namespace
