// The relay of elements from outside: read whole, written again with names,
// order and texts kept, texts made safe by the one character helper; a
// replacement logged; what cannot be carried refused whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_cosxml.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

class XmlRelayTest : public testsupport::PlatformTest {
 protected:
  XmlRelayTest() : PlatformTest({"xmlrelay", "test.log", 0, "", true, false}) {}

  // The relay written into a reply of its own, at the first level.
  static std::string Reply(const COsXmlRelay& a_relay) {
    COsXmlTask task;
    task.StartTask(0, 0, "success");
    a_relay.Write(&task, 1);
    task.FinalizeTask();
    EXPECT_FALSE(task.IsError()) << task.GetTaskBuffer();
    return task.GetTaskBuffer();
  }
  static std::string Body(const std::string& a_reply) {
    const size_t start = a_reply.find("</reportstatus>\n") + strlen("</reportstatus>\n");
    return a_reply.substr(start, a_reply.rfind("</task>") - start);
  }
  bool WellFormed(const std::string& a_text) {
    const std::string file = m_dir / ("lint" + std::to_string(m_count++) + ".xml");
    testsupport::WriteFileText(file, a_text);
    std::string out;
    return testsupport::RunProgram({"xmllint", "--noout", file}, &out) == 0;
  }
  int m_count = 0;
};

// Texts the dialect's reader takes as they stand ("&", "]]>") and texts it
// gives back out of CDATA ("<") go into CDATA, split; names, order and
// depth stay; an element of nothing stays one.
TEST_F(XmlRelayTest, ElementsAreWrittenAgainWithTheirNamesOrderAndTexts) {
  COsXmlRelay relay("the report");
  ASSERT_TRUE(relay.Read("\n\t<a>x&y]]>z</a>\n\t<b><c>1</c><d/><e><![CDATA[p<q]]]]><![CDATA[>r]]></e></b><f>plain</f>"));
  const std::string reply = Reply(relay);
  EXPECT_EQ(
      "\t<a><![CDATA[x&y]]]]><![CDATA[>z]]></a>\n"
      "\t<b>\n"
      "\t\t<c>1</c>\n"
      "\t\t<d></d>\n"
      "\t\t<e><![CDATA[p<q]]]]><![CDATA[>r]]></e>\n"
      "\t</b>\n"
      "\t<f>plain</f>\n",
      Body(reply));
  EXPECT_TRUE(WellFormed(reply)) << reply;
  // The lines of text say the same as the task writer.
  EXPECT_EQ(Body(reply), relay.Text(1));
}

// The element of a task's first level holding a text, which no other
// writer of the task puts there.
TEST_F(XmlRelayTest, AnElementHoldingATextStandsAtATasksFirstLevel) {
  COsXmlTask task;
  task.StartTask(0, 0, "success");
  task.AddElementText("reportx", "t<");
  task.StartCommand("reporty", 1);
  task.AddElementText("a", "1");
  task.FinalizeCommand("reporty");
  task.AddElementText("reportz", "");
  task.FinalizeTask();
  EXPECT_FALSE(task.IsError());
  const std::string reply = task.GetTaskBuffer();
  EXPECT_NE(std::string::npos,
            reply.find("\t<reportx><![CDATA[t<]]></reportx>\n\t<reporty>\n\t\t<a>1</a>\n\t</reporty>\n\t<reportz></reportz>\n"))
      << reply;
  EXPECT_TRUE(WellFormed(reply)) << reply;
}

// A character XML does not take becomes U+FFFD, and the log says where.
TEST_F(XmlRelayTest, AReplacedCharacterIsLoggedWithItsElement) {
  COsXmlRelay relay("the device's list");
  ASSERT_TRUE(relay.Read("<a>fine</a><b>c\x01" "d\xFF</b>"));
  EXPECT_EQ("\t<a>fine</a>\n\t<b>c\xEF\xBF\xBD" "d\xEF\xBF\xBD</b>\n", relay.Text(1));
  EXPECT_TRUE(Logged("relay>>> the device's list: characters XML does not take in <b> are replaced..."));
  EXPECT_FALSE(Logged("in <a>"));
}

// Attributes are not carried; a text beside elements is layout.
TEST_F(XmlRelayTest, AttributesAndTextBesideElementsAreNotCarried) {
  COsXmlRelay relay("the report");
  ASSERT_TRUE(relay.Read("<a k='v'>1</a>stray<b k='w'><c/>more</b>"));
  EXPECT_EQ("\t<a>1</a>\n\t<b>\n\t\t<c></c>\n\t</b>\n", relay.Text(1));
}

// What cannot be carried faithfully is refused whole: what was read before
// stays, nothing of the refused text is added.
TEST_F(XmlRelayTest, WhatCannotBeCarriedIsRefusedWhole) {
  std::string deep, undeep;
  for (int i = 0; i < 33; i++) deep += "<n" + std::to_string(i) + ">";
  for (int i = 32; i >= 0; i--) deep += "</n" + std::to_string(i) + ">";
  for (const char* text : {"<a>x<y</a>", "<a>1</a></relay><relay><b>2</b>", "<1a>x</1a>", "<a:b>x</a:b>",
                           "<a>1</a><b><c\xC3\xA9>2</c\xC3\xA9></b>", "<a>1", deep.c_str()}) {
    COsXmlRelay relay("the report");
    ASSERT_TRUE(relay.Read("<kept>k</kept>"));
    EXPECT_FALSE(relay.Read(text)) << text;
    EXPECT_EQ("\t<kept>k</kept>\n", relay.Text(1)) << text;
  }
  EXPECT_TRUE(Logged("relay>>> the report does not parse..."));
  EXPECT_TRUE(Logged("relay>>> the report holds an element name XML does not take..."));
  EXPECT_TRUE(Logged("relay>>> the report nests deeper than 32..."));
}

// From a loaded document: an element whole, or the elements inside it, the
// cursor left where it stood.
TEST_F(XmlRelayTest, ALoadedDocumentsElementsAreReadWhereTheCursorStands) {
  COsXml document;
  ASSERT_EQ(OS_STS_SUCCESS, document.DocumentLoad("<task><reportstatus><status>ok</status></reportstatus>"
                                                  "<r1>t</r1><r2><a>1</a></r2></task>"));
  ASSERT_EQ(OS_STS_SUCCESS, document.NodeRewind());
  ASSERT_EQ(OS_STS_SUCCESS, document.NodeChild());
  COsXmlRelay relay("the answer");
  while (document.NodeSibling() == OS_STS_SUCCESS) {
    ASSERT_TRUE(relay.ReadElement(&document));
    char name[16];
    document.NodeGetName(name, sizeof name);
    EXPECT_EQ(relay.Items().back().sName, name);
  }
  EXPECT_EQ("\t<r1>t</r1>\n\t<r2>\n\t\t<a>1</a>\n\t</r2>\n", relay.Text(1));
  ASSERT_EQ(OS_STS_SUCCESS, document.NodeRewind());
  COsXmlRelay children("the answer");
  ASSERT_TRUE(children.ReadChildren(&document));
  EXPECT_EQ(3u + 1u + 3u, children.Items().size());
  EXPECT_EQ("reportstatus", children.Items().front().sName);
}

}  // namespace
