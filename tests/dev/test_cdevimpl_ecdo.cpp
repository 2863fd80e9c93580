// Colour-dropout lists: a getecdo reply parsed into the standard and custom
// lists, and the database's lists built from what the feeder offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_dbrecords.h"
#include "tests/dev/test_session_support.h"

namespace {

// Both arguments are pasted in unescaped, so a_groups can carry ready-made markup from Group, and
// nothing here guards against a malformed value.
std::string Reply(const std::string& a_status, const std::string& a_groups) {
  return "<task bytes='00000000000000000000' id='00000000000000000000' "
         "reply='00000000000000000001'>"
         "<reportstatus><status>" +
         a_status + "</status></reportstatus><reportecdo>" + a_groups + "</reportecdo></task>";
}

// The label is derived from the name, so "red" gets "red text". An empty algorithm leaves the
// element out altogether instead of sending an empty one, which is how the tests offer an item
// without an algorithm.
std::string Group(const std::string& a_name, const std::string& a_algorithm) {
  return "<ecdo>" + a_name + "</ecdo><text>" + a_name + " text</text>" +
         (a_algorithm.empty() ? "" : "<algorithm>" + a_algorithm + "</algorithm>");
}

// A list ends at its first empty name. The capacity check comes first, so a list filled to its
// last slot is not read past its end.
std::vector<std::string> Names(const DbEcdoEntry* a_pentries, int a_iCapacity) {
  std::vector<std::string> names;
  for (int i = 0; i < a_iCapacity && a_pentries[i].szName[0]; i++) names.push_back(a_pentries[i].szName);
  return names;
}

class EcdoParse : public devtest::DeviceLayerTest {
 protected:
  // Neither header is set by the fixture, so whatever a test reads from them has to be written by
  // ParseEcdo, on its failure path too.
  DbEcdoHeader m_standard;
  DbEcdoCustomHeader m_custom;
};

TEST_F(EcdoParse, SortsItemsByAlgorithm) {
  // Only "custom1" goes to the custom list. The other three stay in the standard list in reply
  // order, and "plain", sent without an algorithm, is stored with the type "normal".
  const std::string reply = Reply(
      "success", Group("red", "normal") + Group("learned", "custom1") + Group("plain", "") + Group("green", "vmcdo"));
  ASSERT_EQ(OS_STS_SUCCESS, CDevImpl::ParseEcdo(reply.c_str(), &m_standard, &m_custom));
  EXPECT_EQ((std::vector<std::string>{"red", "plain", "green"}), Names(m_standard.aentry, DB_ECDO_ENTRIES));
  EXPECT_EQ((std::vector<std::string>{"learned"}), Names(m_custom.aentry, DB_ECDO_CUSTOM_ENTRIES));
  EXPECT_STREQ("normal", m_standard.aentry[1].szType);
  EXPECT_STREQ("red text", m_standard.aentry[0].szLabel);
  EXPECT_TRUE(CDevImpl::ItemExistsInEcdoList("plain", &m_standard));
  // A mere beginning of a stored name must not match.
  EXPECT_FALSE(CDevImpl::ItemExistsInEcdoList("pla", &m_standard));
  EXPECT_TRUE(CDevImpl::ItemExistsInEcdoCustomList("learned", &m_custom));
}

TEST_F(EcdoParse, RefusesAFailureAndWhatDoesNotParse) {
  // The first reply is well formed but reports a failure, the second breaks off with its elements
  // open. Both must leave the standard list empty, not just return an error.
  for (const std::string& reply : {Reply("fail", Group("red", "normal")), std::string("<task><reportecdo>")}) {
    SCOPED_TRACE(reply);
    EXPECT_EQ(OS_STS_FAIL, CDevImpl::ParseEcdo(reply.c_str(), &m_standard, &m_custom));
    EXPECT_TRUE(Names(m_standard.aentry, DB_ECDO_ENTRIES).empty());
  }
}

TEST_F(EcdoParse, KeepsOneEmptyItemToEndEachList) {
  std::string groups;
  for (int i = 0; i < 100; i++) groups += Group("n" + std::to_string(i), "normal");
  std::string reply = Reply("success", groups);
  ASSERT_EQ(OS_STS_SUCCESS, CDevImpl::ParseEcdo(reply.c_str(), &m_standard, &m_custom));
  // Of 100 items offered 62 are kept, and the surplus is dropped without failing the parse.
  EXPECT_EQ(62u, Names(m_standard.aentry, DB_ECDO_ENTRIES).size());
  groups.clear();
  // The bare word "custom" sorts like "custom1". Here 9 of 20 items are kept, parsed into the
  // headers the first reply already filled.
  for (int i = 0; i < 20; i++) groups += Group("c" + std::to_string(i), "custom");
  reply = Reply("success", groups);
  ASSERT_EQ(OS_STS_SUCCESS, CDevImpl::ParseEcdo(reply.c_str(), &m_standard, &m_custom));
  EXPECT_EQ(9u, Names(m_custom.aentry, DB_ECDO_CUSTOM_ENTRIES).size());
}

class EcdoLists : public devtest::SessionTest {
 protected:
  // The "ecdo" key makes GetEcdo ask the feeder. With null groups the feeder's own answer is left
  // as it is.
  void Open(const char* a_szGroups) {
    OpenInterface("simsimplex", false, false);
    // A fatal assertion in OpenInterface returns only from that helper, so the failure is checked
    // here before the database and feeder are used.
    if (HasFatalFailure()) return;
    m_database->ConfigAdd("ecdo", DB_CONFIG_TARGET_ADF);
    if (a_szGroups) m_feeder->pfnEcdo(a_szGroups);
  }
  std::vector<std::string> Standard() { return Names(m_database->DeviceGetEcdoHeader()->aentry, DB_ECDO_ENTRIES); }
  std::vector<std::string> Custom() {
    return Names(m_database->DeviceGetEcdoCustomHeader()->aentry, DB_ECDO_CUSTOM_ENTRIES);
  }
};

TEST_F(EcdoLists, TheFeedersItemsFollowNoneByAlgorithm) {
  const std::string groups =
      Group("a", "normal") + Group("b", "vmcdo") + Group("c", "normalformdata") + Group("learned", "custom1");
  Open(groups.c_str());
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->GetEcdo());
  // Offered as a, b, c, the items come out as b (vmcdo), c (normalformdata), a (normal): the
  // algorithm decides the order, not the reply.
  EXPECT_EQ((std::vector<std::string>{"(none)", "b", "c", "a"}), Standard());
  EXPECT_EQ((std::vector<std::string>{"(none)", "learned"}), Custom());
  EXPECT_STREQ("discovery", m_database->DeviceGetEcdoCustomHeader()->aentry[0].szType);
  EXPECT_EQ(2u, m_database->DeviceGetEcdoHeader()->aentry[0].u32Value);
  EXPECT_EQ(1, m_database->ConfigGetNumber("gotecdovalues", DB_CONFIG_TARGET_SCANNER));
  const std::string task = devtest::LastTask(*m_feeder, "getecdo");
  EXPECT_NE(std::string::npos, task.find("<ecdotype>default</ecdotype>")) << task;
}

TEST_F(EcdoLists, AFailedReplyLeavesOnlyNone) {
  Open(nullptr);
  m_feeder->pfnAnswer("getecdo", "fail");
  // GetEcdo still succeeds when the feeder refuses; the failure shows only in "gotecdovalues"
  // staying 0.
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->GetEcdo());
  EXPECT_EQ((std::vector<std::string>{"(none)"}), Standard());
  EXPECT_EQ((std::vector<std::string>{"(none)"}), Custom());
  EXPECT_EQ(0, m_database->ConfigGetNumber("gotecdovalues", DB_CONFIG_TARGET_SCANNER));
}

TEST_F(EcdoLists, CustomLearningAsksForAllItems) {
  Open(nullptr);
  // This key alone changes the requested ecdotype from "default" to "all".
  m_database->ConfigAdd("ecdocustom", DB_CONFIG_TARGET_SCANNER);
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->GetEcdo());
  const std::string task = devtest::LastTask(*m_feeder, "getecdo");
  EXPECT_NE(std::string::npos, task.find("<ecdotype>all</ecdotype>")) << task;
}

TEST_F(EcdoLists, WithoutTheModelsEcdoTheComponentIsAsked) {
  // Open is bypassed so that the "ecdo" key is not added; the colours then arrive without any
  // getecdo reaching the feeder.
  OpenInterface("simsimplex", true, false);
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->GetEcdo());
  EXPECT_EQ(0, devtest::Received(*m_feeder, "getecdo"));
  EXPECT_EQ((std::vector<std::string>{"(none)", "green", "blue", "red"}), Standard());
}

}  // namespace
