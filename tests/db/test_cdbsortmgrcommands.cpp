// Sort-manager commands on the multifeed feature: which command runs, the
// state each leaves, cancels, changes-only replies and the replies'
// well-formedness.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/db_cdbsortmultifeed.h"
#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "tests/db/test_cdbsorter_support.h"

namespace {

using sortertest::SorterTest;

// Every test starts with a new multifeed sorter, sends it command text and checks three things:
// the reply, the state left in the sorter and the log. Two replies without content must be told
// apart: "(null)" is what a refused or unknown command gives, while "" comes from a get for a
// feature the scanner lacks and from a cancelled edit.
class SortmgrCommands : public SorterTest {
 protected:
  // The base set-up runs first, because the sorter is made on top of what it prepares.
  void SetUp() override {
    SorterTest::SetUp();
    m_sorter = MakeMultifeed();
  }
  std::string Send(const std::string& a_command) { return Take(m_sorter->ProcessSortmgrSend(a_command.c_str())); }
  // The device form is the probe for stored state: comparing it before and after a command shows
  // whether the configuration moved, whatever the reply said.
  std::string Device() { return Take(m_sorter->ReconstructXML(DB_SORTER_FEATURE_MULTIFEED, false)); }
  static std::string Config(const std::string& a_inner) {
    return "<sortmultifeedconfig>" + a_inner + "</sortmultifeedconfig>";
  }
  static std::string Enable(const char* a_szValue) {
    return std::string("<sortmultifeedenable>") + a_szValue + "</sortmultifeedenable>";
  }
  static std::string Destination(const char* a_szValue) {
    return std::string("<sortmultifeedpaperdestination>") + a_szValue + "</sortmultifeedpaperdestination>";
  }
  CDbSorter* m_sorter = nullptr;
};

TEST_F(SortmgrCommands, GetReportsTheFeatureAndGetWinsOverSet) {
  const std::string reply = Send("<sortmgrget><sortmultifeedconfig></sortmultifeedconfig></sortmgrget>");
  EXPECT_NE(std::string::npos, reply.find("<id>sortmultifeedpaperdestination</id>"));
  EXPECT_NE(std::string::npos, reply.find("<access>disabled</access>"));
  // The line break and tabs are part of the match, so the label has to follow its own value
  // directly and cannot be found beside another one.
  EXPECT_NE(std::string::npos, reply.find("<value>lowertray</value>\n\t\t\t\t<text><![CDATA[Lower Tray]]></text>"));
  EXPECT_TRUE(WellFormed(reply));
  EXPECT_EQ(SORTER_REPORT_COMPLETELIST, m_sorter->GetReportType());
  // A text holding both runs the get: the configuration stays.
  Send("<sortmgrset>" + Config(Enable("true")) + "</sortmgrset><sortmgrget>x</sortmgrget>");
  // The set half of the text asked for "true", so "false" here shows that it never ran.
  EXPECT_NE(std::string::npos, Device().find(Enable("false")));
  EXPECT_EQ(SORTER_CMD_NONE, m_sorter->GetCmdAction());
  // Features the scanner lacks give an empty reply.
  EXPECT_EQ("", Send("<sortmgrget><sortpatchconfig></sortpatchconfig></sortmgrget>"));
  // An unknown command gives "(null)", unlike the empty reply just above for a known command on an
  // absent feature.
  EXPECT_EQ("(null)", Send("<sortmgrnothing/>"));
  // The message puts its own angle brackets around the command, hence the doubled ones.
  EXPECT_TRUE(Logged("Command not recognized...<<sortmgrnothing/>>"));
}

TEST_F(SortmgrCommands, SetKeepsOrRestoresTheConfiguration) {
  // Taken before any set, so both refused values are measured against the same untouched
  // configuration.
  const std::string before = Device();
  // Neither "TRUE" nor "1" is a switch value: the old configuration stays.
  for (const char* bad : {"TRUE", "1"}) {
    EXPECT_EQ("(null)", Send("<sortmgrset>" + Config(Enable(bad)) + "</sortmgrset>")) << bad;
    EXPECT_EQ(before, Device()) << bad;
  }
  EXPECT_TRUE(Logged("Error parsing/validating 'current' Sort by multifeed XML string...1"));
  // Only the switch given: the destination comes from the defaults.
  std::string reply = Send("<sortmgrset>" + Config(Enable("true")) + "</sortmgrset>");
  EXPECT_TRUE(WellFormed(reply));
  EXPECT_NE(std::string::npos, Device().find(Destination("uppertray")));
  // The match ends with the "<" after the value, so a longer name that merely starts with
  // "uppertray" would not pass.
  EXPECT_NE(std::string::npos, reply.find("<access>enabled</access>\n\t\t<valuecurrent>uppertray<"));
  // An unlisted destination is taken and sent, but not offered.
  reply = Send("<sortmgrset>" + Config(Enable("true") + Destination("sidetray")) + "</sortmgrset>");
  EXPECT_NE(std::string::npos, Device().find(Destination("sidetray")));
  EXPECT_NE(std::string::npos, reply.find("<valuecurrent>sidetray</valuecurrent>"));
  // The current value sits in "valuecurrent" and the choices in "value", so this search looks at
  // the offered list alone and is not misled by the match above.
  EXPECT_EQ(std::string::npos, reply.find("<value>sidetray</value>"));
  // A destination holding markup is kept as it was read and written as one
  // value: the scanner's document and the reply still parse.
  const struct {
    // The three texts cover a CDATA section holding "<", an entity, and a section already split
    // around "]]>".
    const char* szSent;
    // The entity stays unexpanded: "a&amp;b" is written with those same characters inside CDATA.
    // The third text stands for "x]]>y"; a section cannot contain "]]>", so one section ends after
    // "]]" and the next starts with ">".
    const char* szWritten;
  } markups[] = {{"<![CDATA[a<b]]>", "<![CDATA[a<b]]>"},
                 {"a&amp;b", "<![CDATA[a&amp;b]]>"},
                 {"<![CDATA[x]]]]><![CDATA[>y]]>", "<![CDATA[x]]]]><![CDATA[>y]]>"}};
  for (const auto& markup : markups) {
    reply = Send("<sortmgrset>" + Config(Enable("true") + Destination(markup.szSent)) + "</sortmgrset>");
    // The checks below need a real reply, so a refused set ends the test here and names the text
    // that caused it.
    ASSERT_NE("(null)", reply) << markup.szSent;
    EXPECT_TRUE(WellFormed(reply)) << reply;
    EXPECT_NE(std::string::npos, reply.find(std::string("<valuecurrent>") + markup.szWritten + "</valuecurrent>"));
    EXPECT_TRUE(WellFormed(Device())) << Device();
    EXPECT_NE(std::string::npos, Device().find(Destination(markup.szWritten))) << Device();
  }
  // An empty element of the feature fails the set.
  EXPECT_EQ("(null)", Send("<sortmgrset><sortmultifeedconfig></sortmultifeedconfig></sortmgrset>"));
  EXPECT_EQ("(null)", Send("<sortmgrset></sortmgrset>"));
  EXPECT_TRUE(Logged("OsXmlGetContent failed..."));
}

TEST_F(SortmgrCommands, OneFeatureCommandsRefuseTwoFeatures) {
  EXPECT_EQ("(null)", Send("<sortmgraddbegin><sortbarcodeconfig></sortbarcodeconfig>"
                           "<sortpatchconfig></sortpatchconfig></sortmgraddbegin>"));
  EXPECT_TRUE(Logged("Illegal XML encountered for <sortmgraddbegin>. Only 1 feature allowed..."));
  // The report type is already that of the add command although the command failed, while the edit
  // and command actions below are back at none.
  EXPECT_EQ(SORTER_REPORT_COMPLETEITEM, m_sorter->GetReportType());
  EXPECT_EQ(SORTER_CMD_NONE, m_sorter->GetEditAction(DB_SORTER_FEATURE_MULTIFEED));
  EXPECT_EQ(SORTER_CMD_NONE, m_sorter->GetCmdAction());
  // This move names no feature at all, and it gets the same message as one that names two: the
  // rule is exactly one.
  EXPECT_EQ("(null)", Send("<sortmgrmoveup><sortmgrid>0</sortmgrid></sortmgrmoveup>"));
  EXPECT_TRUE(Logged("Illegal XML encountered for <sortmgrmovexxx>. Only 1 feature allowed..."));
}

TEST_F(SortmgrCommands, MoveAndDeleteAreRefusedForMultifeed) {
  const std::string config = Config(Enable("true"));
  // Both moves travel in one text, with a configuration that a plain set would accept, so the
  // refusal comes from the feature and not from the content.
  EXPECT_EQ("(null)", Send("<sortmgrmoveup>" + config + "</sortmgrmoveup><sortmgrmovedown>" + config +
                           "</sortmgrmovedown>"));
  EXPECT_TRUE(Logged("Move Rule not available for 'sort by multifeed'..."));
  EXPECT_TRUE(Logged("Error Moving Rule Group ('Sort by multifeed')...1"));
  EXPECT_EQ("(null)", Send("<sortmgrdelete>" + config + "</sortmgrdelete>"));
  EXPECT_TRUE(Logged("Delete not available for 'sort by multifeed'..."));
  EXPECT_TRUE(Logged("Error deleting Rule/Group ('Sort by multifeed')...1"));
  EXPECT_EQ(SORTER_CMD_NONE, m_sorter->GetCmdAction());
}

TEST_F(SortmgrCommands, EditProtocolWithCancel) {
  const std::string config = Config(Enable("true") + Destination("lowertray"));
  std::string reply = Send("<sortmgraddbegin>" + config + "</sortmgraddbegin>");
  EXPECT_TRUE(WellFormed(reply));
  // A begin leaves the edit open, and this state is what the matching end has to clear.
  EXPECT_EQ(SORTER_CMD_ADDBEGIN, m_sorter->GetEditAction(DB_SORTER_FEATURE_MULTIFEED));
  EXPECT_EQ(DB_SORTER_FEATURE_MULTIFEED, m_sorter->GetEditFeature());
  EXPECT_EQ(SORTER_REPORT_COMPLETEITEM, m_sorter->GetReportType());
  // Only exactly "true" cancels.
  for (const char* notCancel : {"TRUE", "true "}) {
    // The second pass sends an end without a new begin, and it still has to produce the complete
    // list.
    reply = Send("<sortmgraddend>" + config + "<cancel>" + notCancel + "</cancel></sortmgraddend>");
    EXPECT_NE("", reply) << notCancel;
    EXPECT_EQ(SORTER_REPORT_COMPLETELIST, m_sorter->GetReportType()) << notCancel;
  }
  // A new begin gives the cancel below an open edit to undo.
  Send("<sortmgraddbegin>" + config + "</sortmgraddbegin>");
  // Here the cancel element comes before the configuration, in the loop above it comes after: its
  // place does not matter.
  reply = Send("<sortmgraddend><cancel>true</cancel>" + config + "</sortmgraddend>");
  EXPECT_EQ("", reply);
  EXPECT_EQ(SORTER_REPORT_EMPTY, m_sorter->GetReportType());
  EXPECT_EQ(SORTER_CMD_NONE, m_sorter->GetEditAction(DB_SORTER_FEATURE_MULTIFEED));
  // A change begun and kept.
  reply = Send("<sortmgrchangebegin>" + config + "</sortmgrchangebegin>");
  EXPECT_EQ(SORTER_CMD_CHANGEBEGIN, m_sorter->GetEditAction(DB_SORTER_FEATURE_MULTIFEED));
  reply = Send("<sortmgrchangeend>" + config + "</sortmgrchangeend>");
  EXPECT_TRUE(WellFormed(reply));
  EXPECT_EQ(SORTER_CMD_NONE, m_sorter->GetEditAction(DB_SORTER_FEATURE_MULTIFEED));
}

TEST_F(SortmgrCommands, SettingChangedReportsOnlyItsOwnMarks) {
  // Wraps the inner elements in one changes-only command, so the tests below differ just in the
  // setting they send.
  auto changed = [this](const std::string& a_inner) {
    return Send("<sortmgrsettingchanged>" + Config(a_inner) + "</sortmgrsettingchanged>");
  };
  std::string reply = changed(Enable("true"));
  EXPECT_EQ(SORTER_REPORT_CHANGES, m_sorter->GetReportType());
  EXPECT_NE(std::string::npos, reply.find("<id>sortmultifeedenable</id>"));
  // The switch makes the destination selectable: it is listed as changed.
  EXPECT_NE(std::string::npos, reply.find("<id>sortmultifeedpaperdestination</id>\n\t\t<access>enabled</access>"));
  EXPECT_TRUE(WellFormed(reply));
  // The second pass sends a value that is already current. It must still be reported, and the
  // switch changed by the earlier command must not show up again.
  for (int i = 0; i < 2; i++) {
    reply = changed(Destination("rearexit"));
    EXPECT_EQ(std::string::npos, reply.find("<id>sortmultifeedenable</id>")) << i;
    EXPECT_NE(std::string::npos, reply.find("<valuecurrent>rearexit</valuecurrent>")) << i;
  }
  // The fields stay ahead of the current text until a set stores them.
  EXPECT_EQ(nullptr, strstr(m_sorter->Get(DB_SORTER_FEATURE_MULTIFEED, DB_SORTER_DATATYPE_CURRENT), "rearexit"));
  EXPECT_NE(std::string::npos, Device().find(Destination("rearexit")));
}

TEST_F(SortmgrCommands, ReportElementsStandAlone) {
  // The value holds the one sequence that would close a CDATA section early, so the report must
  // split it as "a]]" and ">b".
  CDbSortString value(DB_ACCESS_ENABLED, "a]]>b");
  std::string text = Take(m_sorter->ReportString("id", &value));
  EXPECT_NE(std::string::npos, text.find("<valuecurrent><![CDATA[a]]]]><![CDATA[>b]]></valuecurrent>"));
  EXPECT_TRUE(WellFormed(text));
  CDbSortRange range(DB_ACCESS_HIDDEN, 3, 1, 9, 1);
  text = Take(m_sorter->ReportRange("count", &range));
  // A hidden range still reports its value; access and value are independent in the reply.
  EXPECT_NE(std::string::npos, text.find("<access>hidden</access>\n\t\t<valuecurrent>3</valuecurrent>"));
  // A value without a label reads "???"; an order table of no allowed value
  // gives an empty list.
  const SorterUIOrder none[] = {{"nothing"}, {""}};
  text = Take(m_sorter->ReportEnum("sortbarcodeside", &value, nullptr, false, DB_CONFIG_TARGET_SCANNER, nullptr));
  EXPECT_NE(std::string::npos, text.find("<value>front</value>\n\t\t\t\t<text><![CDATA[Front]]></text>"));
  // The values come from the list named in the third argument, but the label is looked up under
  // the id "unlabelled", which has none for "front".
  text = Take(m_sorter->ReportEnum("unlabelled", &value, "sortbarcodeside", false, DB_CONFIG_TARGET_SCANNER, nullptr));
  EXPECT_NE(std::string::npos, text.find("<value>front</value>\n\t\t\t\t<text><![CDATA[???]]></text>"));
  text = Take(m_sorter->ReportEnum("sortbarcodeside", &value, nullptr, false, DB_CONFIG_TARGET_SCANNER, none));
  // The list element is still written when it has no entries, so a reader finds the same
  // structure.
  EXPECT_NE(std::string::npos, text.find("<enumitemlist>\n\t\t</enumitemlist>"));
}

}  // namespace
