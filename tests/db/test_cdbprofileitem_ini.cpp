// Legacy INI profiles, written with Python's configparser, converted into
// XML profile files that xmllint reads: the two header forms, the value
// conversions of the capability sections, the frames and the camera order,
// the conversion in place and the up-to-date test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "db/db_cdbconfig.h"
#include "db/db_dbprofileini_tables.h"
#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::Body;
using dbprofiletest::ProfileTest;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

// A section and its entries: key=value pairs for the Header, values by
// position for a capability section.
struct Section {
  std::string name;
  // Json looks at this first: as soon as it holds one pair, the section is written as an object
  // and its values are ignored.
  std::vector<std::pair<std::string, std::string>> keys;
  // Entries in the order of the cameras: front bitonal, rear bitonal, front colour, rear colour.
  // With two entries the first serves both bitonal cameras and the second both colour ones, as
  // "#300", "#200" for ICAP_XRESOLUTION shows.
  std::vector<std::string> values;
};

// The text goes in unescaped, so a double quote, a backslash or a line break in a section's name
// or entries would make invalid JSON.
std::string Quoted(const std::string& a_text) { return "\"" + a_text + "\""; }

// Builds the argument for the INI writer as a list of pairs of name and content, in the order
// given, such as [["Header",{"group":"1"}],["CAP_ALARMS",["patchcode"]]]. A section with neither
// keys nor values gets an empty list.
std::string Json(const std::vector<Section>& a_sections) {
  std::string json = "[";
  for (const Section& section : a_sections) {
    // The text holds just the opening bracket before the first section, so a length above 1 means
    // that a comma is due.
    if (json.size() > 1) json += ",";
    json += "[" + Quoted(section.name) + ",";
    if (!section.keys.empty()) {
      json += "{";
      for (size_t i = 0; i < section.keys.size(); i++)
        json += (i ? "," : "") + Quoted(section.keys[i].first) + ":" + Quoted(section.keys[i].second);
      json += "}]";
    } else {
      json += "[";
      for (size_t i = 0; i < section.values.size(); i++) json += (i ? "," : "") + Quoted(section.values[i]);
      json += "]]";
    }
  }
  return json + "]";
}

// The expected XML of a setting with a value per camera. Tabs and line breaks count, since the
// tests search for this text as it stands. The arguments run front before rear, bitonal before
// colour.
std::string Four(const std::string& a_setting, const std::string& a_fb, const std::string& a_rb,
                 const std::string& a_fc, const std::string& a_rc) {
  return "\t\t<d i='" + a_setting + "'>\n\t\t\t<fb00>" + a_fb + "</fb00>\n\t\t\t<rb00>" + a_rb +
         "</rb00>\n\t\t\t<fc00>" + a_fc + "</fc00>\n\t\t\t<rc00>" + a_rc + "</rc00>\n\t\t</d>\n";
}

// The expected XML of a setting with one value for the whole machine. Joining two results, as for
// adftimeoutenabled and adfunique, also checks that the settings follow each other directly.
std::string Machine(const std::string& a_setting, const std::string& a_value) {
  return "\t\t<d i='" + a_setting + "'>\n\t\t\t<m>" + a_value + "</m>\n\t\t</d>\n";
}

bool Has(const std::string& a_text, const std::string& a_what) { return a_text.find(a_what) != std::string::npos; }

class ProfileIni : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    WithDictionary();
  }
  // The files with one run of the writer: each start of Python is slow.
  void WriteInis(const std::vector<std::pair<std::string, std::vector<Section>>>& a_files) {
    // The script takes pairs of arguments, a path and then the JSON of its sections, so the two
    // pushes below must stay together and in this order.
    std::vector<std::string> args = {"python3", std::string(DRV_SOURCE_DIR) + "/tests/db/ini_profile_writer.py"};
    for (const auto& file : a_files) {
      args.push_back(file.first);
      args.push_back(Json(file.second));
    }
    std::string output;
    // A fatal assertion leaves just this helper, not the test that called it. The test is marked
    // as failed but runs on, so later failures about absent files may stem from here. It also
    // needs the function to return void.
    ASSERT_EQ(0, RunProgram(args, &output)) << output;
  }
  void WriteIni(const std::string& a_path, const std::vector<Section>& a_sections) { WriteInis({{a_path, a_sections}}); }
  // The converted texts of INI files written outside the user folder, each
  // a file of its own, so that no cached INI text is reused.
  std::vector<std::string> ConvertedAll(const std::vector<std::vector<Section>>& a_profiles) {
    // Paths are settled first, then one writer run makes the files, then each is converted. The
    // texts come back in the order of a_profiles, which the tests rely on when they index them.
    std::vector<std::pair<std::string, std::vector<Section>>> files;
    for (const auto& sections : a_profiles)
      files.push_back({m_dir / ("legacy" + std::to_string(m_iFiles++) + ".profile"), sections});
    WriteInis(files);
    std::vector<std::string> texts;
    for (const auto& file : files) texts.push_back(ConvertFile(file.first));
    return texts;
  }
  // One profile in gives one text out, so index 0 exists.
  std::string Converted(const std::vector<Section>& a_sections) { return ConvertedAll({a_sections})[0]; }
  // Uses a new item for each call and passes false for the up-to-date test, because a test may
  // convert the same path again after changing the model and expects a fresh result. The output
  // must lie in the user folder under the name DbProfileFileName gives.
  std::string ConvertFile(const std::string& a_path) {
    auto item = Item(a_path);
    // Starts as "x" so that the path compared below must have been written by the converter.
    char converted[DB_PROFILE_PATH_SIZE] = "x";
    EXPECT_EQ(DB_STS_SUCCESS, item->ConvertIni2Xml(a_path.c_str(), false, converted, sizeof converted));
    EXPECT_EQ(m_user + "/" + DbProfileFileName(a_path.c_str()), converted);
    std::string text = ReadFileText(converted);
    EXPECT_TRUE(WellFormed(text)) << text;
    return text;
  }
  // The header of a converted text.
  static std::string Header(const std::string& a_text) {
    size_t start = a_text.find("\t<header>\n");
    size_t end = a_text.find("\t</header>\n");
    // The 11 is the length of the closing line: a tab, nine characters of tag and a line break. If
    // either tag is absent the result is empty, which then fails the comparison in the test.
    return start == std::string::npos || end == std::string::npos ? "" : a_text.substr(start, end - start + 11);
  }
  // Puts T in place of each run of 17 digits, so that ids which differ from run to run can be
  // compared with a fixed text.
  static std::string Stamped(const std::string& a_text) {
    return std::regex_replace(a_text, std::regex("[0-9]{17}"), "T");
  }
  // Counts on over several calls within a test, so names do not repeat there. GoogleTest builds a
  // new fixture for each test, which starts again at 0.
  int m_iFiles = 0;
};

// Three profiles cover the three outcomes for group: "2", "1" and, with "7", a number that is
// neither. They also cover both pictures, chosen by the colour entry of CAP_CAMERAENABLE.
TEST_F(ProfileIni, ANamedProfileTakesItsHeaderFromTheHeaderSection) {
  // The driverversion and default entries are there to be dropped: the expected header has an
  // empty driverversion and no element for default. The l_en_usa entry becomes the id element,
  // while id becomes profileid.
  const std::vector<std::pair<std::string, std::string>> header = {
      {"l_en_usa", "Bright scans"}, {"family", "vsq_wistro"}, {"id", "p17"}, {"readonly", "1"}, {"group", "2"},
      {"driverversion", "9"},       {"default", "1"}};
  std::vector<std::string> texts =
      ConvertedAll({{{"Header", header, {}}, {"CAP_CAMERAENABLE", {}, {"false", "TRUE"}}},
                    {{"Header", {{"l_en_usa", "Plain"}, {"group", "1"}, {"readonly", "0"}}, {}},
                     {"CAP_CAMERAENABLE", {}, {"false", "false"}}},
                    {{"Header", {{"l_en_usa", "N"}, {"group", "7"}}, {}}}});
  std::string text = texts[0];
  EXPECT_EQ("\t<header>\n\t\t<id><![CDATA[Bright scans]]></id>\n\t\t<driverversion></driverversion>\n"
            "\t\t<family>vsq_wistro</family>\n\t\t<group>profilenoiaprinter</group>\n\t\t<readonly>true</readonly>\n"
            "\t\t<hidden>false</hidden>\n\t\t<profileid>p17</profileid>\n"
            "\t\t<graphicfilename><![CDATA[colordocument.png]]></graphicfilename>\n\t</header>\n",
            Header(text));
  // The profile starts at the first byte, with no XML declaration before it.
  EXPECT_EQ(0u, text.find("<profile>\n\t<header>\n"));
  // The closing tag has 10 characters, so this demands that nothing follows it, not even a line
  // break.
  EXPECT_EQ(text.size() - 10, text.rfind("</profile>"));
  text = texts[1];
  EXPECT_TRUE(Has(text, "<group>profileiaprinter</group>"));
  EXPECT_TRUE(Has(text, "<readonly>false</readonly>"));
  // Both entries are false here, giving the bitonal picture; in the first profile "TRUE" in
  // capitals counted as true and gave the colour one.
  EXPECT_TRUE(Has(text, "<graphicfilename><![CDATA[bitonaldocument.png]]></graphicfilename>"));
  EXPECT_TRUE(Has(texts[2], "<group>profilenormalsave</group>"));
}

// Without a name the profile holds all settings; its family comes from the
// model's name.
TEST_F(ProfileIni, AProfileOfAllSettingsTakesItsFamilyFromTheModel) {
  const std::string path = m_dir / "all.profile";
  WriteIni(path, {{"CAP_CAMERAENABLE", {}, {"true"}}});
  // No model has been set by this test yet, so the family is unknown. The question marks are
  // escaped because two of them before "<" form a trigraph, which could turn into a brace.
  EXPECT_EQ("\t<header>\n\t\t<id><![CDATA[profileall-T]]></id>\n\t\t<driverversion></driverversion>\n"
            "\t\t<family>\?\?\?</family>\n\t\t<group>profileall</group>\n\t\t<readonly>false</readonly>\n"
            "\t\t<hidden>false</hidden>\n\t\t<profileid>T</profileid>\n"
            "\t\t<graphicfilename><![CDATA[default.png]]></graphicfilename>\n\t</header>\n",
            Stamped(Header(ConvertFile(path))));
  const struct {
    const char* szModel;
    const char* szFamily;
  } rows[] = {{"WiStRo 4200", "wistro"},     {"yarv-1", "yarv"},        {"RASK", "rask"},
              {"scanner dorn hale", "ferun_hale"}, {"dorn 80", "ferun_dorn"}, {"other", "???"}};
  for (const auto& row : rows) {
    // Must come before ConvertFile, which converts the unchanged INI file again, so that a new
    // family can come from the model alone.
    m_database->ConfigSetString("model", row.szModel, DB_CONFIG_TARGET_ADF);
    EXPECT_TRUE(Has(ConvertFile(path), std::string("<family>") + row.szFamily + "</family>")) << row.szModel;
  }
}

// The second profile exists because a section appears once per profile: other entries for
// ICAP_XRESOLUTION and CAP_TRANSPORTTIMEOUT need a file of their own.
TEST_F(ProfileIni, CapabilityValuesBecomeTheSettingsValueNames) {
  std::vector<std::string> texts = ConvertedAll({{{"ICAP_XRESOLUTION", {}, {"#300", "#200"}},
                                {"ICAP_CONTRAST", {}, {"500", "-500", "0", "19"}},
                                {"CAP_TRANSPORTTIMEOUT", {}, {"0"}},
                                {"CAP_PRINTERWRITESEQUENCESTRING", {}, {"BCFST"}},
                                {"ICAP_COMPRESSION", {}, {"TWCP_GROUP4", "TWCP_NONE", "TWCP_JPEG", "TWCP_OTHER"}},
                                {"ICAP_GRAYSCALE", {}, {"TRUE", "no"}},
                                {"ICAP_ROTATION", {}, {"90", "180", "270", "45"}},
                                {"CAP_MULTIFEEDSOUND", {}, {"beep.wav"}},
                                {"ICAP_HALFTONES", {}, {"TWHT_ERRORDIFFUSION_16LEVELSCREEN"}},
                                {"CAP_BLANKPAGECOMPSIZEBW", {}, {"10"}},
                                {"CAP_BLANKPAGECOMPSIZEGRAY", {}, {"0", "0"}},
                                {"CAP_BLANKPAGECOMPSIZERGB", {}, {"30"}}},
                                               {{"ICAP_XRESOLUTION", {}, {"#300", "#600", "#200", "#500"}},
                                                {"CAP_TRANSPORTTIMEOUT", {}, {"30"}},
                                                {"CAP_PAGESIZELIMIT", {}, {"0"}}}});
  std::string text = texts[0];
  EXPECT_TRUE(Has(text, Four("imageresolutionx", "300_dpi", "300_dpi", "200_dpi", "200_dpi")));
  // The numbers fit a division by 20 that drops the remainder: 500 gives 25, -500 gives -25 and 19
  // gives 0.
  EXPECT_TRUE(Has(text, Four("contrast", "25", "-25", "0", "0")));
  // A timeout of 0 switches the timeout off, yet the number itself is still written, as the next
  // check shows. The 30 of the second profile switches it on.
  EXPECT_TRUE(Has(text, Machine("adftimeoutenabled", "false") + Machine("adfunique", "true")));
  EXPECT_TRUE(Has(text, Machine("adftimeout", "0")));
  EXPECT_TRUE(Has(text, Machine("printerwritesequencestring", " SY1T")));
  EXPECT_TRUE(Has(text, Four("compressionmode", "group4", "none", "jpeg", "???")));
  // The bitonal cameras get bw, whereas the two ICAP_GRAYSCALE entries decide the front and rear
  // colour cameras: "TRUE" gives gray_8, and "no" gives rgb_24.
  EXPECT_TRUE(Has(text, Four("imageformat", "bw", "bw", "gray_8", "rgb_24")));
  // Unlike an unknown compression, an angle such as 45 falls back to 0_degrees.
  EXPECT_TRUE(Has(text, Four("imagerotateorthogonal", "90_degrees", "180_degrees", "270_degrees", "0_degrees")));
  // One entry yields two settings: the sound file's name, and the switch that turns the sound on.
  EXPECT_TRUE(Has(text, "<d i='multifeedsound'>\n\t\t\t<m><![CDATA[beep.wav]]></m>\n\t\t</d>\n"
                        "\t\t<d i='multifeedsoundenabled'>\n\t\t\t<m><![CDATA[true]]></m>\n"));
  EXPECT_TRUE(Has(text, "<d i='binarizationmode'>\n\t\t\t<fb00>16levelscreen</fb00>\n\t\t\t<rb00>16levelscreen</rb00>"));
  // Grey sizes of 0 give the colour sizes; without a rear one, the front's.
  EXPECT_TRUE(Has(text, Four("blankimagesize", "10", "10", "30", "30")));
  // No page size limit: its switch is left out, its length is there empty.
  EXPECT_FALSE(Has(text, "multifeedlengthenabled"));
  EXPECT_TRUE(Has(text, Machine("multifeedlength", "")));

  text = texts[1];
  EXPECT_TRUE(Has(text, Four("imageresolutionx", "300_dpi", "600_dpi", "200_dpi", "???")));
  EXPECT_TRUE(Has(text, Machine("adftimeoutenabled", "true")));
  EXPECT_TRUE(Has(text, Machine("adftimeout", "30")));
  // A limit of "0" differs from an absent section: the switch is written as false and the length
  // as 0.
  EXPECT_TRUE(Has(text, Machine("multifeedlengthenabled", "false")));
  EXPECT_TRUE(Has(text, Machine("multifeedlength", "0")));
}

TEST_F(ProfileIni, FramesAndTheCameraOrder) {
  std::vector<std::string> texts =
      ConvertedAll({{{"ICAP_FRAMES", {}, {"0 0 8500 11000", "0  0   8500 11000", "0 0 8500 11000 9", "0 0"}},
                     {"CAP_CAMERAORDER", {}, {"TWCM_BW_BOTH_FIRST"}}},
                    {{"CAP_CAMERAORDER", {}, {"TWCM_COLOR_BOTH"}}}});
  std::string text = texts[0];
  // The third number of a frame gives the width and the fourth the height. Repeated spaces count
  // as one separator, a fifth number is ignored, and the short "0 0" keeps its offsets but leaves
  // width and height empty.
  EXPECT_TRUE(Has(text, Four("imageheight", "11000", "11000", "11000", "") + Four("imagewidth", "8500", "8500", "8500", "") +
                            Four("imageoffsetx", "0", "0", "0", "0") + Four("imageoffsety", "0", "0", "0", "0")));
  // The camera order changes which of bitonal and colour comes first within a side; the front pair
  // stays ahead of the rear pair.
  const std::string bitonalFirst =
      "\t\t<d i='windowtag'>\n\t\t\t<enum>\n\t\t\t\t<v>frontbitonal_00</v>\n\t\t\t\t<v>frontcolor_00</v>\n"
      "\t\t\t\t<v>rearbitonal_00</v>\n\t\t\t\t<v>rearcolor_00</v>\n\t\t\t</enum>\n\t\t</d>\n";
  EXPECT_TRUE(Has(text, bitonalFirst)) << text;
  text = texts[1];
  EXPECT_TRUE(Has(text, "<enum>\n\t\t\t\t<v>frontcolor_00</v>\n\t\t\t\t<v>frontbitonal_00</v>\n"
                        "\t\t\t\t<v>rearcolor_00</v>\n\t\t\t\t<v>rearbitonal_00</v>\n"));
}

// Entries holding markup are written in CDATA, so that the text stays one
// profile and reads back as it was.
TEST_F(ProfileIni, EntriesHoldingMarkupStayText) {
  std::string text = Converted({{"Header", {{"l_en_usa", "a]]>b"}, {"family", "<x>&y"}}, {}},
                                {"CAP_PRINTERWRITESEQUENCEMESSAGE1", {}, {"</m><m>1]]>2&amp;"}},
                                {"CAP_PRINTERPOSITION", {}, {"plain 'text'"}}});
  EXPECT_TRUE(Has(text, "<family><![CDATA[<x>&y]]></family>"));
  // A "]]>" inside CDATA would end it early, so it is split over two CDATA blocks: "1]]" closes
  // the first, and ">2" opens the second. The "&amp;" stays as typed, since CDATA does not decode
  // entities.
  EXPECT_TRUE(Has(text, Machine("printerwritesequencemessage1", "<![CDATA[</m><m>1]]]]><![CDATA[>2&amp;]]>")));
  // Apostrophes do not call for CDATA, so this value is written bare.
  EXPECT_TRUE(Has(text, Machine("printerposition", "plain 'text'")));
  EXPECT_TRUE(Has(text, "<id><![CDATA[a]]]]><![CDATA[>b]]></id>"));
}

// An INI file of the user folder becomes the XML file of its name, the INI
// text kept under ".bck"; one elsewhere converted before with an unchanged
// time is not converted again.
TEST_F(ProfileIni, InPlaceConversionAndTheUpToDateTest) {
  const std::string inPlace = m_user + "/mine.profile";
  const std::string elsewhere = m_dir / "installed.profile";
  WriteInis({{inPlace, {{"Header", {{"l_en_usa", "Mine"}}, {}}}}, {elsewhere, {{"Header", {{"l_en_usa", "Installed"}}, {}}}}});
  // Read before Load, which replaces the file at this path with XML.
  const std::string ini = ReadFileText(inPlace);
  auto item = Item(inPlace);
  ASSERT_EQ(DB_STS_SUCCESS, item->Load(false, true, true, false));
  EXPECT_STREQ("Mine", item->GetName());
  EXPECT_EQ(ini, ReadFileText(inPlace + ".bck"));
  EXPECT_TRUE(Has(ReadFileText(inPlace), "<id><![CDATA[Mine]]></id>"));

  auto installed = Item(elsewhere);
  // Nothing has been converted to the user folder under this name yet, so the first call does the
  // work even with the up-to-date test on. The result path may be left out with a null buffer of
  // size 0.
  ASSERT_EQ(DB_STS_SUCCESS, installed->ConvertIni2Xml(elsewhere.c_str(), true, nullptr, 0));
  const std::string copy = m_user + "/installed.profile";
  struct stat before;
  ASSERT_EQ(0, stat(copy.c_str(), &before));
  // The copy changed by hand, its time put back: it counts as current.
  WriteFileText(copy, "kept");
  // The access time comes first, then the modification time. Taking st_mtim whole restores the
  // nanoseconds too, so the file's time is exactly what the converter left.
  const struct timespec times[2] = {before.st_mtim, before.st_mtim};
  ASSERT_EQ(0, utimensat(AT_FDCWD, copy.c_str(), times, 0));
  EXPECT_EQ(DB_STS_SUCCESS, installed->ConvertIni2Xml(elsewhere.c_str(), true, nullptr, 0));
  // The marker text survives only if the call returned success without writing, which tells a
  // skipped conversion from a repeated one.
  EXPECT_EQ("kept", ReadFileText(copy));
  // Another time of the INI file converts it again.
  const struct timespec later[2] = {{before.st_mtim.tv_sec + 10, 0}, {before.st_mtim.tv_sec + 10, 0}};
  // The INI file's time moves here, not the copy's, and ten seconds put the two clearly apart.
  ASSERT_EQ(0, utimensat(AT_FDCWD, elsewhere.c_str(), later, 0));
  EXPECT_EQ(DB_STS_SUCCESS, installed->ConvertIni2Xml(elsewhere.c_str(), true, nullptr, 0));
  EXPECT_TRUE(Has(ReadFileText(copy), "<id><![CDATA[Installed]]></id>"));
}

// Output beyond the converter's 65,536 bytes, or no place to write it,
// fails and leaves the INI file as it was.
TEST_F(ProfileIni, WhatCannotBeWrittenFails) {
  std::vector<Section> sections;
  std::string markup;
  // The entries are small in the INI file but grow on conversion, as each "]]>" of 3 bytes becomes
  // 15 when split over two CDATA blocks. So 85 of them grow from 255 to 1,275 bytes, and the 341
  // below from 1,023 to 5,115.
  for (int i = 0; i < 85; i++) markup += "]]>";
  std::string longMarkup;
  for (int i = 0; i < 341; i++) longMarkup += "]]>";
  // Nine sections of four entries give 36 times 1,275, or 45,900 bytes, which is still under the
  // limit. The five machine settings add 25,575, for 71,475 in total before tags, so both loops
  // are needed.
  for (const char* four : {"ICAP_AUTOCOLORAMOUNT", "ICAP_AUTOCOLORTHRESHOLD", "ICAP_ECDO", "ICAP_IMAGEEDGEBOTTOM",
                           "ICAP_IMAGEEDGELEFT", "ICAP_IMAGEEDGERIGHT", "ICAP_IMAGEEDGETOP", "ICAP_SKEWANGLE",
                           "ICAP_STREAKREMOVALAGGRESSIVENESS"})
    sections.push_back({four, {}, {markup, markup, markup, markup}});
  for (const char* machine : {"CAP_ENERGYSTAR", "CAP_PRINTERINDEXDIGITS", "CAP_PRINTERPOSITION",
                              "CAP_PRINTERWRITESEQUENCEMESSAGE1", "CAP_PRINTERWRITESEQUENCEMESSAGE2"})
    sections.push_back({machine, {}, {longMarkup}});
  const std::string inPlace = m_user + "/big.profile";
  const std::string elsewhere = m_dir / "small.profile";
  WriteInis({{inPlace, sections}, {elsewhere, {{"CAP_ALARMS", {}, {"patchcode"}}}}});
  const std::string ini = ReadFileText(inPlace);
  auto item = Item(inPlace);
  char converted[DB_PROFILE_PATH_SIZE] = "x";
  EXPECT_EQ(DB_STS_FAIL, item->ConvertIni2Xml(inPlace.c_str(), false, converted, sizeof converted));
  // The "x" put there beforehand is gone: a failed conversion hands back an empty path.
  EXPECT_STREQ("", converted);
  EXPECT_EQ(ini, ReadFileText(inPlace));
  EXPECT_FALSE(FileExists(inPlace + ".bck"));
  EXPECT_TRUE(Logged("converted profile does not fit..."));

  unlink(inPlace.c_str());
  // rmdir removes just an empty folder, so this also shows that the failed conversion left no
  // other file behind. Without the folder, the small profile has nowhere to go.
  ASSERT_EQ(0, rmdir(m_user.c_str()));
  EXPECT_EQ(DB_STS_FAIL, item->ConvertIni2Xml(elsewhere.c_str(), false, converted, sizeof converted));
  // A path ending in a slash has no file name to give the XML file.
  EXPECT_EQ(DB_STS_FAIL, item->ConvertIni2Xml((m_dir.path() + "/").c_str(), false, nullptr, 0));
}

TEST_F(ProfileIni, TablesAnswerByExactName) {
  EXPECT_STREQ("122x177", CDbProfileItem::LookupIni("TWSS_127X177", kTwss));
  EXPECT_STREQ("usletter", CDbProfileItem::LookupIni("TWSS_USLETTER", kTwss));
  EXPECT_STREQ("???", CDbProfileItem::LookupIni("twss_usletter", kTwss));
  EXPECT_STREQ("superior", CDbProfileItem::LookupIni("#100", kTwjq));
  EXPECT_STREQ("imageaddressa", CDbProfileItem::LookupIni("TWPW_IMAGEADDRESS_A", kTwpw));
  EXPECT_STREQ("halftoneremoval", CDbProfileItem::LookupIni("TWIF_LOWPASS", kTwif));
  EXPECT_STREQ("???", CDbProfileItem::LookupIni("#500", kResolution));
}

}  // namespace
