// The model configuration from DBCONFIG and the device's inquiry texts:
// sections by safe name, the unit and component words in keys, the merge
// order and its precedence, the derived entries and the prefixed merge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "tests/db/test_cdbconfig_support.h"

namespace {

using cfgtest::ConfigTest;

// The halves are bits that can be combined. Joining two plain enum values gives an integer, which
// C++ does not turn back into the enum by itself, hence the cast.
const EDBID_FIRMWARE kBothHalves = (EDBID_FIRMWARE)(DB_FIRMWARE_ADF | DB_FIRMWARE_FLATBED);

// Splits a merge into its two steps, loading a text into a slot and then merging what the slots
// hold, so that a test can put other texts into other slots in between.
class DbConfigInquiry : public ConfigTest {
 protected:
  // A feeder inquiry with the ranges every merge needs, and more.
  static std::string Feeder(const std::string& a_more) {
    // The extra elements go inside the root after the two ranges. Without the sheetheight range a
    // merge stops, so a test that wants to get past that check builds its text here.
    return "<reportinquiry>\n<range><id>sheetheight</id><rangemin>50</rangemin><rangemax>4064</rangemax></range>\n"
           "<range><id>sheetwidth</id><rangemax>2550</rangemax></range>\n" +
           a_more + "</reportinquiry>";
  }
  // Loading has to succeed even where the merge is meant to fail, so it is checked here and only
  // the result of the merge is returned. The length 0 stands for a text that ends at its
  // terminator. A null model leaves the name to the "model" text the store holds for the feeder.
  bool Merge(const char* a_szModel, const std::string& a_feeder) {
    EXPECT_TRUE(m_config->LoadReportInquiry(a_feeder.c_str(), 0, false, false, DB_FIRMWARE_ADF));
    return m_config->ProcessReportInquiry(a_szModel, nullptr);
  }
};

TEST_F(DbConfigInquiry, CommonSectionIsMergedWhenTheStoreIsMade) {
  CDbConfig* config = Make();
  EXPECT_TRUE(config->EnumExists("componenttab", "level1", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(config->EnumExists("eolmode", "eolmode1", DB_CONFIG_TARGET_NONE));
  EXPECT_EQ(21300, config->RangeGetMax("zoomtofitwidth", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(config->Exists("documentmediatypeperside", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(config->Exists("imagetest", DB_CONFIG_TARGET_NONE));
  // The dialog name belongs to a model's section, and no model has been named yet; making the
  // store merges the common section only.
  EXPECT_FALSE(config->Exists("modelnamedialog", DB_CONFIG_TARGET_NONE));
}

TEST_F(DbConfigInquiry, ModelSectionAndDerivedEntries) {
  Make();
  ASSERT_TRUE(Merge("sorna3", Feeder("<enum><id>printer</id><value>none</value><value>rear</value></enum>\n"
                                     "<enum><id>cameratype</id><value>front</value><value>rear</value></enum>\n")));
  EXPECT_STREQ("VELMORA A3 Size Flatbed Accessory", m_config->GetString("modelnamedialog", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(m_config->Exists("zibroimageformatbw", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(m_config->EnumExists("componenttab", "level1", DB_CONFIG_TARGET_NONE));
  EXPECT_EQ(50, m_config->RangeGetMin("sheetheight", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ(4064, m_config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_ADF));
  // The text gave this bound for the feeder only. The merge derives the entry without a target
  // from it, so that a reader who does not care about the unit finds 4064 as well.
  EXPECT_EQ(4064, m_config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_NONE));
  EXPECT_EQ(2550, m_config->RangeGetMax("sheetwidth", DB_CONFIG_TARGET_NONE));
  // The list printer holds "none" and "rear"; the merge also leaves a single text under the same
  // name, and it is "rear".
  EXPECT_STREQ("rear", m_config->GetString("printer", DB_CONFIG_TARGET_NONE));
  // Derived from the camera list: a rear camera means duplex. The next test shows the other side,
  // where a list with only "front" leaves the key out.
  EXPECT_TRUE(m_config->Exists("duplex", DB_CONFIG_TARGET_NONE));
  // The mark of a merge that went through to its end. Merges that stop or lose entries leave it
  // out, so it must be set last.
  EXPECT_TRUE(m_config->Exists("processreportinquirydone", DB_CONFIG_TARGET_NONE));
  // The 0 says that the key is there, since an absent one would read as -1.
  EXPECT_EQ(0, m_config->GetNumber("lampwarmuptime", DB_CONFIG_TARGET_NONE));
  // The texts are gone: a merge without a new one is refused.
  EXPECT_FALSE(m_config->ProcessReportInquiry("sorna3", nullptr));
  EXPECT_TRUE(Logged("cfg>>> must call LoadReportInquiry first..."));
}

// A later session of the same open brings the device's inquiry again: it
// is merged with the model's section as the first was, adding what is new
// and keeping the rest.
TEST_F(DbConfigInquiry, ALaterSessionMergesItsInquiryAgain) {
  Make();
  ASSERT_TRUE(Merge("sorna3", Feeder("<enum><id>cameratype</id><value>front</value></enum>\n")));
  EXPECT_FALSE(m_config->Exists("duplex", DB_CONFIG_TARGET_NONE));
  // The first merge emptied the feeder's slot, so the same slot takes this text. Its camera list
  // holds only "rear", yet "front" from the first session has to stay, and duplex appears now that
  // "rear" has joined it.
  ASSERT_TRUE(Merge("sorna3", Feeder("<enum><id>cameratype</id><value>rear</value></enum>\n")));
  EXPECT_FALSE(Logged("cfg>>> ppod->m_posxml is NULL ..."));
  EXPECT_TRUE(m_config->EnumExists("cameratype", "front", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(m_config->Exists("duplex", DB_CONFIG_TARGET_NONE));
  EXPECT_STREQ("VELMORA A3 Size Flatbed Accessory", m_config->GetString("modelnamedialog", DB_CONFIG_TARGET_NONE));
  EXPECT_EQ(4064, m_config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_NONE));
  // A third, as every later session.
  EXPECT_TRUE(Merge("sorna3", Feeder("")));
}

// Section names are compared with their case: "sorna3" finds its section in the other tests,
// "Sorna3" does not. The inquiry itself is sound, so the refusal comes from the name alone.
TEST_F(DbConfigInquiry, ModelWithoutSectionIsNotSupported) {
  Make();
  EXPECT_FALSE(Merge("Sorna3", Feeder("")));
  EXPECT_TRUE(Logged("cfg>>> Model is not supported...<Sorna3> <<dbconfig>"));
  EXPECT_TRUE(Logged("cfg>>> DispatchDbConfig failed..."));
}

TEST_F(DbConfigInquiry, ModelNameFromTheDeviceMapsToASafeSectionName) {
  Make();
  // With no name passed in, the merge takes the one the device reported for the feeder. The space
  // and the slash become underscores, so "a b/c" leads to the section a_b_c.
  m_config->SetString("model", "a b/c", DB_CONFIG_TARGET_ADF);
  ASSERT_TRUE(Merge(nullptr, Feeder("<string><id>modelnamedialog</id><value>from device</value></string>\n")));
  // The device's text overrides the resource's under the same key; the
  // lists collect both.
  EXPECT_STREQ("from device", m_config->GetString("modelnamedialog", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(m_config->EnumExists("imageformat", "bw", DB_CONFIG_TARGET_NONE));
  // The common section had set this bound to 21300. The inquiry does not mention it, so the 100
  // comes from the model's section, which is merged after the common one.
  EXPECT_EQ(100, m_config->RangeGetMax("zoomtofitwidth", DB_CONFIG_TARGET_NONE));
}

// The width is given four times: 100 by the model's section, 7 by the feeder's interface open, 9
// by the flatbed and 8 by the feeder. The 9 wins although the flatbed's text was loaded before the
// feeder's, so the order of the merge is fixed and does not follow the order of loading. It is
// also not the largest bound that wins, or 100 would have stayed.
TEST_F(DbConfigInquiry, PrecedenceListsCollectRangesAndTextsTakeTheLast) {
  Make();
  const char* open = "<reportinquiry><enum><id>imageformat</id><value>gray_8</value></enum>"
                     "<range><id>zoomtofitwidth</id><rangemax>7</rangemax></range>"
                     "<string><id>modelnamedialog</id><value>open</value></string></reportinquiry>";
  ASSERT_TRUE(m_config->LoadReportInquiry(open, 0, true, false, DB_FIRMWARE_ADF));
  const char* flatbed = "<reportinquiry><enum><id>imageformat</id><value>rgb_24</value></enum>"
                        "<range><id>zoomtofitwidth</id><rangemax>9</rangemax></range>"
                        "<string><id>modelnamedialog</id><value>flatbed</value></string></reportinquiry>";
  ASSERT_TRUE(m_config->LoadReportInquiry(flatbed, 0, false, false, DB_FIRMWARE_FLATBED));
  ASSERT_TRUE(Merge("a_b_c", Feeder("<range><id>zoomtofitwidth</id><rangemax>8</rangemax></range>")));
  // One value from each source: bw from the section, gray_8 from the interface open and rgb_24
  // from the flatbed. Lists grow where ranges and texts are replaced.
  EXPECT_EQ("bw,gray_8,rgb_24", Walk("imageformat", DB_CONFIG_TARGET_NONE));
  EXPECT_EQ(9, m_config->RangeGetMax("zoomtofitwidth", DB_CONFIG_TARGET_NONE));
  EXPECT_STREQ("flatbed", m_config->GetString("modelnamedialog", DB_CONFIG_TARGET_NONE));
}

TEST_F(DbConfigInquiry, UnitAndComponentWordsInKeys) {
  Make();
  const char* component = "<reportinquiry><enum><id>language</id><value>en_usa</value><value>de_deu</value></enum>"
                          "</reportinquiry>";
  // The last flag marks the text as the component's. Its languages go under zibrolanguage, so they
  // do not mix with the device's own list, which the feeder text below fills with en_usa alone.
  ASSERT_TRUE(m_config->LoadReportInquiry(component, 0, true, true, DB_FIRMWARE_ADF));
  // One feeder text carries the flatbed's part inside an inquiryflatbed element. What stands
  // within that element is filed under the flatbed's target, and the elements before and after it
  // belong to the feeder. The empty identifier among the supported ones must not stop the merge.
  std::string feeder = Feeder(
      "<enum><id>language</id><value>en_usa</value></enum>"
      "<string><id>serialnumber</id><value>111</value></string>"
      "<supported><id>metertypeenabled</id><id>ia</id><id>paperdetectable</id><id></id></supported>"
      "<inquiryflatbed><range><id>sheetheight</id><rangemin>10</rangemin><rangemax>5000</rangemax></range>"
      "<string><id>serialnumber</id><value>12345</value></string>"
      "<supported><id>paperdetectable</id><id>ecdo</id></supported></inquiryflatbed>"
      "<range><id>barcodecount</id><rangemax>6</rangemax></range>"
      "<stamp><supported><id>stamptext</id></supported></stamp>"
      "<sortbarcode><rule>1</rule></sortbarcode>");
  ASSERT_TRUE(Merge("a_b_c", feeder));
  EXPECT_EQ("de_deu,en_usa", Walk("zibrolanguage", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ("en_usa", Walk("language", DB_CONFIG_TARGET_ADF));
  // The serial number arrives as a single text but is kept as a list value under its unit, so the
  // number of the feeder and that of the flatbed stand side by side and neither replaces the
  // other.
  EXPECT_TRUE(m_config->EnumExists("serialnumber", "111", DB_CONFIG_TARGET_ADF));
  EXPECT_TRUE(m_config->EnumExists("serialnumber", "12345", DB_CONFIG_TARGET_FLATBED));
  // Named once, in the feeder's part, and still entered for both units.
  EXPECT_TRUE(m_config->Exists("metertypeenabled", DB_CONFIG_TARGET_ADF));
  EXPECT_TRUE(m_config->Exists("metertypeenabled", DB_CONFIG_TARGET_FLATBED));
  EXPECT_TRUE(m_config->Exists("calibrationtypeenabled", DB_CONFIG_TARGET_FLATBED));
  // The element leaves a key with its own name and without a target, by which a reader can see
  // that the flatbed reported at all. The stamp element further down does the same.
  EXPECT_TRUE(m_config->Exists("inquiryflatbed", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(m_config->Exists("ecdo", DB_CONFIG_TARGET_FLATBED));
  EXPECT_EQ("imageaddress,none", Walk("indexingformat", DB_CONFIG_TARGET_NONE));
  // The feeder's entry has no target, the flatbed's has its own, so a reader can tell which unit
  // detects paper.
  EXPECT_TRUE(m_config->Exists("paperdetectable", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(m_config->Exists("paperdetectable", DB_CONFIG_TARGET_FLATBED));
  EXPECT_EQ(5000, m_config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_FLATBED));
  // The feeder gave 4064 and the flatbed 5000; the entry without a target ends up with the
  // flatbed's 5000.
  EXPECT_EQ(5000, m_config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_NONE));
  // After the flatbed element the unit is the feeder's again.
  EXPECT_EQ(6, m_config->RangeGetMax("barcodecount", DB_CONFIG_TARGET_ADF));
  EXPECT_TRUE(m_config->Exists("stamp", DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(m_config->Exists("stamptext", DB_CONFIG_TARGET_NONE));
  // This element is not taken apart into entries. It is kept as markup under its own name, with
  // two tabs before it and a line end after it.
  EXPECT_STREQ("\t\t<sortbarcode><rule>1</rule></sortbarcode>\n",
               m_config->GetString("sortbarcode", DB_CONFIG_TARGET_NONE));
}

TEST_F(DbConfigInquiry, TwainBridgeKeepsPaperDetectableWithoutSuffix) {
  Make();
  // Has to be set before the merge, because the merge decides under which key the flatbed's
  // paperdetectable is entered. With the bridge on, the entry goes without a target, and a reader
  // who asks for the flatbed's finds nothing.
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONTWAINBRIDGE, "1");
  ASSERT_TRUE(Merge("a_b_c", Feeder("<inquiryflatbed><supported><id>paperdetectable</id></supported>"
                                    "</inquiryflatbed>")));
  EXPECT_TRUE(m_config->Exists("paperdetectable", DB_CONFIG_TARGET_NONE));
  EXPECT_FALSE(m_config->Exists("paperdetectable", DB_CONFIG_TARGET_FLATBED));
}

TEST_F(DbConfigInquiry, RefusedTextsAndMergesThatStop) {
  // Each text is well formed and passes the load; the order of the elements is checked only in the
  // merge. An identifier must come before its value or bound, and an enum takes a single one. The
  // message carries the text that had no home, and a list words it differently from a range or a
  // string.
  struct Case {
    const char* szMore;
    const char* szMessage;
  } cases[] = {
      {"<enum><id>a</id><id>b</id></enum>", "cfg>>> we already have an id...<a> vs <b>"},
      {"<enum><value>x</value></enum>", "cfg>>> id not specified...<x>"},
      {"<range><rangemin>1</rangemin></range>", "cfg>>> id had not been specified...<1>"},
      {"<string><value>y</value></string>", "cfg>>> id had not been specified...<y>"},
  };
  for (const Case& c : cases) {
    // A fresh store for each case, so that neither a slot nor an entry of the case before plays a
    // part.
    Make();
    EXPECT_FALSE(Merge("a_b_c", Feeder(c.szMore))) << c.szMore;
    EXPECT_TRUE(Logged(c.szMessage)) << c.szMessage;
    EXPECT_TRUE(Logged("cfg>>> DispatchLoadAndDispatch failed..."));
  }
  Make();
  // The width alone is not enough: the height is looked for after the texts have been read, and
  // the merge stops when no source gave it.
  EXPECT_FALSE(Merge("a_b_c", "<reportinquiry><range><id>sheetwidth</id><rangemax>9</rangemax></range>"
                              "</reportinquiry>"));
  EXPECT_TRUE(Logged("cfg>>> sheetheight not found..."));
  Make();
  EXPECT_FALSE(m_config->ProcessReportInquiry("a_b_c", nullptr));
  EXPECT_TRUE(Logged("cfg>>> must call LoadReportInquiry first..."));
  // The refusal just before changed nothing that matters here, and the slot is free. With a text
  // loaded, the next call gets as far as the model name, which is missing both as an argument and
  // as the "model" text.
  ASSERT_TRUE(m_config->LoadReportInquiry(Feeder("").c_str(), 0, false, false, DB_FIRMWARE_ADF));
  EXPECT_FALSE(m_config->ProcessReportInquiry(nullptr, nullptr));
  EXPECT_TRUE(Logged("cfg>>> must specify a model name..."));
}

// A bound is the signed leading decimal digits of its text within the
// range a setting can hold (32 bits); a number past that range or no digit
// at all leaves the bound out (the rest of the text is still merged).
TEST_F(DbConfigInquiry, RangeBoundsAreLeadingDigitsWithinTheRangeOfASetting) {
  // Stands for "no bound expected". It would itself be a legal bound, so it must not be used as
  // the number of a case.
  const long kAbsent = 123456789;
  // A blank before the sign or the digits is skipped, but one between sign and digits is not, so "
  // 60" is 60 and "- 5" has no number. 4294967296 is 2 to the power of 32 and would turn into 0 if
  // it were cut to 32 bits. The lowest bound is written as a subtraction, because 2147483648 does
  // not fit a 32-bit long and the minus is applied only after the literal.
  struct Case {
    const char* szText;
    long lBound;
  } cases[] = {{"4064", 4064},
               {" 60", 60},
               {"70mm", 70},
               {"-5", -5},
               {"+5", 5},
               {"2147483647", 2147483647},
               {"-2147483648", -2147483647L - 1},
               {"99999999999999999999", kAbsent},
               {"4294967296", kAbsent},
               {"2147483648", kAbsent},
               {"-2147483649", kAbsent},
               {"--5", kAbsent},
               {"- 5", kAbsent},
               {"abc", kAbsent}};
  for (const Case& c : cases) {
    Make();
    ASSERT_TRUE(Merge("a_b_c", Feeder(std::string("<range><id>brightness</id><rangemax>") + c.szText +
                                      "</rangemax></range><enum><id>after</id><value>x</value></enum>")))
        << c.szText;
    // Asks for the entry by its full name, since RangeGetMax answers 0 for a missing bound and
    // could not tell it from a bound of 0.
    const bool kept = m_config->Exists("brightness_rangemax", DB_CONFIG_TARGET_NONE);
    EXPECT_EQ(c.lBound != kAbsent, kept) << c.szText;
    if (kept) {
      EXPECT_EQ(c.lBound, m_config->RangeGetMax("brightness", DB_CONFIG_TARGET_NONE)) << c.szText;
    }
    // This list stands after the range in the text, so finding it shows that the merge went on
    // past a refused bound.
    EXPECT_TRUE(m_config->EnumExists("after", "x", DB_CONFIG_TARGET_NONE)) << c.szText;
    if (c.lBound == kAbsent) {
      EXPECT_TRUE(Logged("cfg>>> range bound refused...<brightness>")) << c.szText;
    }
  }
}

// What the device reports comes back in the device configuration: a
// character no XML document may hold becomes '?' as the text is kept.
TEST_F(DbConfigInquiry, ControlCharactersAndBrokenUtf8OfTheDeviceAreReplaced) {
  Make();
  // The literals are split because a hex escape takes every hex digit that follows, and the "b"
  // would otherwise become part of it. The byte C3 opens a two-byte UTF-8 character, but "("
  // cannot continue one: only C3 is replaced and the bracket stays. The tab stays as well, since
  // XML allows it.
  ASSERT_TRUE(Merge("a_b_c", Feeder("<enum><id>illumination</id><value>wh\x01ite</value></enum>"
                                    "<string><id>devicename</id><value>a\x07" "b\xC3(c\tok</value></string>")));
  EXPECT_TRUE(m_config->EnumExists("illumination", "wh?ite", DB_CONFIG_TARGET_ADF));
  EXPECT_STREQ("a?b?(c\tok", m_config->GetString("devicename", DB_CONFIG_TARGET_NONE));
  // The prefixed merge takes its text by another way than the slots, and the same replacement has
  // to happen there.
  const char* reply = "<reportinquiry><enum><id>barcodetype</id><value>qr\x1B" "code</value></enum></reportinquiry>";
  ASSERT_TRUE(m_config->ProcessReportInquiryXml("zibro", reply, DB_FIRMWARE_ADF));
  EXPECT_TRUE(m_config->EnumExists("zibro_barcodetype", "qr?code", DB_CONFIG_TARGET_ADF));
}

// Only the children of the resource's root are model sections: a model
// named after an element of the grammar finds no section.
TEST_F(DbConfigInquiry, ElementNamesOfTheResourceAreNoModels) {
  // These names do occur in the resource, so a search for the name anywhere in its text would find
  // them. "dbconfig" is the root itself and not one of its children.
  for (const char* model : {"reportinquiry", "enum", "dbconfig", "range", "id"}) {
    Make();
    EXPECT_FALSE(Merge(model, Feeder(""))) << model;
    EXPECT_TRUE(Logged(std::string("cfg>>> Model is not supported...<") + model + ">")) << model;
    EXPECT_FALSE(m_config->Exists("processreportinquirydone", DB_CONFIG_TARGET_NONE)) << model;
  }
}

TEST_F(DbConfigInquiry, TextsThatAreNoReportInquiryAreRefused) {
  // The four texts fail in four ways: the inquiry is not the root, its end tag is missing, an end
  // tag closes an element that was never opened, and a bare ampersand starts no entity. They are
  // refused at the load, before they can take the slot.
  for (const char* text : {"<foo><reportinquiry></reportinquiry></foo>", "<reportinquiry><enum><id>a</id></enum>",
                           "<reportinquiry><enum></id></enum></reportinquiry>",
                           "<reportinquiry>a & b</reportinquiry>"}) {
    Make();
    EXPECT_FALSE(m_config->LoadReportInquiry(text, 0, false, false, DB_FIRMWARE_ADF)) << text;
    EXPECT_TRUE(Logged("cfg>>> not a report inquiry...")) << text;
    // The slot stays free for a sound text.
    EXPECT_TRUE(Merge("a_b_c", Feeder(""))) << text;
  }
  Make();
  ASSERT_TRUE(Merge("a_b_c", Feeder("")));
  // A wrapping task element is accepted on this way, so the refusal is due to the enum that is
  // never closed.
  EXPECT_FALSE(m_config->ProcessReportInquiryXml("zibro", "<task><reportinquiry><enum></reportinquiry></task>",
                                                 DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("process report inquiry Xml failed..."));
}

// An inquiry that fills the table loses entries: the merge fails, and the
// session's merge is not marked done.
TEST_F(DbConfigInquiry, AMergeThatFillsTheTableFails) {
  std::string many;
  // Every list value takes an entry of its own, so 600 values cannot fit into a table of 512.
  for (int i = 0; i < 600; i++) many += "<enum><id>many</id><value>v" + std::to_string(i) + "</value></enum>";
  Make();
  EXPECT_FALSE(Merge("a_b_c", Feeder(many)));
  EXPECT_TRUE(Logged("cfg>>> the model configuration is full, entries were lost..."));
  EXPECT_FALSE(m_config->Exists("processreportinquirydone", DB_CONFIG_TARGET_NONE));

  // Room for the texts but not for what is derived from them.
  Make();
  // Adds more than the table can hold, so that it is full however many places the common section
  // has taken. Deleting the first five afterwards leaves exactly five places: enough for the
  // feeder's bounds, which the 4064 below shows, but not for all that is derived from them.
  for (int i = 0; i < 600; i++) m_config->Add(("zz" + std::to_string(1000 + i)).c_str(), DB_CONFIG_TARGET_NONE);
  for (int i = 0; i < 5; i++) m_config->Delete(("zz" + std::to_string(1000 + i)).c_str(), DB_CONFIG_TARGET_NONE);
  EXPECT_FALSE(Merge("a_b_c", Feeder("")));
  EXPECT_EQ(4064, m_config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_ADF));
  EXPECT_FALSE(m_config->Exists("processreportinquirydone", DB_CONFIG_TARGET_NONE));
}

TEST_F(DbConfigInquiry, SlotsKeepTheirFirstTextAndUnwrappedTextsAreWrapped) {
  Make();
  // No terminator within the given length: only that many bytes are read.
  const char raw[] = {'<', 'r', 'a', 'n', 'g', 'e', '>', '<', 'i', 'd', '>', 's', 'h', 'e', 'e', 't', 'h', 'e', 'i',
                      'g', 'h', 't', '<', '/', 'i', 'd', '>', '<', 'r', 'a', 'n', 'g', 'e', 'm', 'a', 'x', '>', '7',
                      '<', '/', 'r', 'a', 'n', 'g', 'e', 'm', 'a', 'x', '>', '<', '/', 'r', 'a', 'n', 'g', 'e', '>',
                      '<', 'r', 'a', 'n', 'g', 'e', '>', '<', 'i', 'd', '>', 's', 'h', 'e', 'e', 't', 'w', 'i', 'd',
                      't', 'h', '<', '/', 'i', 'd', '>', '<', 'r', 'a', 'n', 'g', 'e', 'm', 'a', 'x', '>', '8', '<',
                      '/', 'r', 'a', 'n', 'g', 'e', 'm', 'a', 'x', '>', '<', '/', 'r', 'a', 'n', 'g', 'e', '>', 'X'};
  // The length leaves out the final "X", and there is no terminator to stop at, so reading further
  // would run past the array. The text has no reportinquiry element around its two ranges; it is
  // wrapped as it is loaded.
  ASSERT_TRUE(m_config->LoadReportInquiry(raw, sizeof raw - 1, false, false, DB_FIRMWARE_ADF));
  EXPECT_FALSE(m_config->LoadReportInquiry(Feeder("").c_str(), 0, false, false, DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("cfg>>> adf has already been loaded..."));
  // Units and kinds have slots of their own: the flatbed's interface open is free although the
  // feeder's inquiry is taken. An empty inquiry still fills its slot, as the refusal of the next
  // one shows.
  ASSERT_TRUE(m_config->LoadReportInquiry("<reportinquiry/>", 0, true, false, DB_FIRMWARE_FLATBED));
  EXPECT_FALSE(m_config->LoadReportInquiry("<reportinquiry/>", 0, true, false, DB_FIRMWARE_FLATBED));
  EXPECT_TRUE(Logged("cfg>>> flatbedinterfaceopen has already been loaded...1 0"));
  ASSERT_TRUE(m_config->ProcessReportInquiry("a_b_c", nullptr));
  // The refused second text would have given 4064; the 7 shows that the first one was left as it
  // was.
  EXPECT_EQ(7, m_config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_NONE));
  EXPECT_EQ(8, m_config->RangeGetMax("sheetwidth", DB_CONFIG_TARGET_NONE));
}

// A session begin the device refused after its inquiry was read gives up
// that inquiry, unmerged, so that the retry's can be loaded; the texts of
// the interface open stay for the retry's merge, and each slot still
// takes one text.
TEST_F(DbConfigInquiry, ARefusedSessionGivesUpItsInquiryAndKeepsTheInterfaceOpens) {
  Make();
  // Fills three slots: the feeder's interface open here, then the inquiries of both halves. Only
  // the last two belong to the session and may be given up below.
  ASSERT_TRUE(m_config->LoadReportInquiry("<reportinquiry><enum><id>cameratype</id><value>front</value></enum>"
                                          "</reportinquiry>",
                                          0, true, false, DB_FIRMWARE_ADF));
  ASSERT_TRUE(m_config->LoadReportInquiry(Feeder("<supported><id>refused</id></supported>").c_str(), 0, false, false,
                                          DB_FIRMWARE_ADF));
  ASSERT_TRUE(m_config->LoadReportInquiry("<reportinquiry/>", 0, false, false, DB_FIRMWARE_FLATBED));
  m_config->ReleaseSessionInquiry(kBothHalves);
  EXPECT_TRUE(m_config->LoadReportInquiry(Feeder("<supported><id>retried</id></supported>").c_str(), 0, false, false,
                                          DB_FIRMWARE_ADF));
  EXPECT_TRUE(m_config->LoadReportInquiry("<reportinquiry/>", 0, false, false, DB_FIRMWARE_FLATBED));
  // Giving up a slot frees it for one text and not for good: the retry's inquiry holds it again.
  // The interface open's slot, tried next, was not freed at all.
  EXPECT_FALSE(m_config->LoadReportInquiry("<reportinquiry/>", 0, false, false, DB_FIRMWARE_ADF));
  EXPECT_FALSE(m_config->LoadReportInquiry("<reportinquiry/>", 0, true, false, DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("cfg>>> adfinterfaceopen has already been loaded...1 0"));
  ASSERT_TRUE(m_config->ProcessReportInquiry("a_b_c", nullptr));
  EXPECT_TRUE(m_config->Exists("retried", DB_CONFIG_TARGET_NONE));
  // An inquiry that was given up leaves no trace, because entries are made only in the merge and
  // not as a text is loaded.
  EXPECT_FALSE(m_config->Exists("refused", DB_CONFIG_TARGET_NONE));
  // The camera list came with the interface open alone, so finding it shows that this text waited
  // through the release and went into the retry's merge.
  EXPECT_TRUE(m_config->EnumExists("cameratype", "front", DB_CONFIG_TARGET_NONE));
  // Nothing held: giving up again is harmless.
  m_config->ReleaseSessionInquiry(kBothHalves);
}

// A half that reads its inquiry again (its open completing later) gives up
// only its own: the other half's, read and waiting for the merge, stays.
TEST_F(DbConfigInquiry, OneHalfGivesUpOnlyItsOwnInquiry) {
  Make();
  ASSERT_TRUE(m_config->LoadReportInquiry(Feeder("<supported><id>early</id></supported>").c_str(), 0, false, false,
                                          DB_FIRMWARE_ADF));
  ASSERT_TRUE(m_config->LoadReportInquiry("<reportinquiry/>", 0, false, false, DB_FIRMWARE_FLATBED));
  // Names one half where the test above names both. The flatbed's slot must still be taken
  // afterwards, while the feeder's accepts a new text.
  m_config->ReleaseSessionInquiry(DB_FIRMWARE_ADF);
  EXPECT_FALSE(m_config->LoadReportInquiry("<reportinquiry/>", 0, false, false, DB_FIRMWARE_FLATBED));
  EXPECT_TRUE(m_config->LoadReportInquiry(Feeder("<supported><id>late</id></supported>").c_str(), 0, false, false,
                                          DB_FIRMWARE_ADF));
  ASSERT_TRUE(m_config->ProcessReportInquiry("a_b_c", nullptr));
  EXPECT_TRUE(m_config->Exists("late", DB_CONFIG_TARGET_NONE));
  EXPECT_FALSE(m_config->Exists("early", DB_CONFIG_TARGET_NONE));
}

TEST_F(DbConfigInquiry, PrefixedMergeOfTheComponentsCapabilities) {
  Make();
  ASSERT_TRUE(Merge("a_b_c", Feeder("")));
  // The reply carries one element of each kind, inside a task element. The inquiry is cut out of
  // its wrapping before it is read.
  const char* reply = "<task><reportinquiry><enum><id>barcodetype</id><value>qrcode</value></enum>"
                      "<range><id>brightness</id><rangemax>50</rangemax></range>"
                      "<string><id>version</id><value>2</value></string></reportinquiry></task>";
  ASSERT_TRUE(m_config->ProcessReportInquiryXml("zibro", reply, DB_FIRMWARE_ADF));
  EXPECT_TRUE(m_config->EnumExists("zibro_barcodetype", "qrcode", DB_CONFIG_TARGET_ADF));
  // The bound is entered as prefix, identifier and kind, without the unit's word, although the
  // feeder was named in the call; the list above does carry the unit. It can be read as a plain
  // number under that full name.
  EXPECT_EQ(50, m_config->GetNumber("zibro_brightness_rangemax", DB_CONFIG_TARGET_NONE));
  EXPECT_STREQ("2", m_config->GetString("zibro_version", DB_CONFIG_TARGET_NONE));
  // The prefix ends with the merge.
  EXPECT_EQ(0, m_config->RangeGetMax("brightness", DB_CONFIG_TARGET_NONE));
  // The closing tag is looked for first, so a reply that was cut short is refused with this
  // message before any of it is read.
  EXPECT_FALSE(m_config->ProcessReportInquiryXml("zibro", "<reportinquiry>", DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("cfg>>> No </reportinquiry> sub-string found..."));
  EXPECT_FALSE(m_config->ProcessReportInquiryXml("zibro", nullptr, DB_FIRMWARE_ADF));
  EXPECT_TRUE(Logged("cfg>>> process report inquiry Xml - no XML string provided..."));
}

// The library's own DBCONFIG with inquiry texts of the two simulated models.
class DbConfigLibrary : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    std::string path = std::string(DRV_SOURCE_DIR) + "/res/dbconfig.xml";
    // Skipping here ends SetUp and keeps the test body from running, so the body can rely on a
    // text that has been read.
    if (!testsupport::FileExists(path)) GTEST_SKIP() << "res/dbconfig.xml is not in this tree";
    m_text = testsupport::ReadFileText(path);
  }
  std::string m_text;
};

TEST_F(DbConfigLibrary, SimulatedModelsMergeTheirSections) {
  // The second device reports no sheet height. Its 16800 can only come from the model's section,
  // which also meets the merge's demand for a height.
  struct Case {
    const char* szModel;
    const char* szInquiry;
    const char* szDialog;
    const char* szFormats;
    long lSheetHeight;
  } cases[] = {
      {"simduplex",
       "<reportinquiry><string><id>model</id><value>simduplex</value></string>"
       "<enum><id>cameratype</id><value>front</value><value>rear</value></enum>"
       "<range><id>sheetheight</id><rangemin>600</rangemin><rangemax>39000</rangemax></range></reportinquiry>",
       // The device's feeder range overrides the resource's 40800.
       "Simulated duplex scanner with flatbed", "bw,gray_8,rgb_24", 39000},
      {"simsimplex",
       "<reportinquiry><enum><id>cameratype</id><value>front</value></enum></reportinquiry>",
       "Simulated simplex bitonal feeder scanner", "bw", 16800},
  };
  for (const Case& c : cases) {
    Make(m_text.c_str());
    EXPECT_EQ(21300, m_config->RangeGetMax("zoomtofitwidth", DB_CONFIG_TARGET_NONE));
    // Puts the name where a device's own report would have it, since the merge below is called
    // without one.
    m_config->SetString("model", c.szModel, DB_CONFIG_TARGET_ADF);
    ASSERT_TRUE(m_config->LoadReportInquiry(c.szInquiry, 0, false, false, DB_FIRMWARE_ADF));
    ASSERT_TRUE(m_config->ProcessReportInquiry(nullptr, nullptr)) << c.szModel;
    EXPECT_STREQ(c.szDialog, m_config->GetString("modelnamedialog", DB_CONFIG_TARGET_NONE));
    EXPECT_EQ(c.szFormats, Walk("imageformat", DB_CONFIG_TARGET_NONE));
    EXPECT_EQ(c.lSheetHeight, m_config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_NONE)) << c.szModel;
    // Only the first inquiry lists a rear camera, so only that model may come out as duplex.
    EXPECT_EQ(std::string(c.szModel) == "simduplex", m_config->Exists("duplex", DB_CONFIG_TARGET_NONE));
  }
}

}  // namespace
