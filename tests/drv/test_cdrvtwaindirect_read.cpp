// Reading a TWAIN Direct task into its tree: what each node takes from the
// task, the vendors, the exception words and the keys that stand at a
// level where they do not belong.
#include <gtest/gtest.h>

#include "tests/drv/test_cdrvtwaindirect_support.h"

namespace {

using namespace tdtest;

// Feeds TWAIN Direct task texts to a CProcessSwordTask and checks either the tree it builds or the
// reply it publishes. Tests that look at nodes call Read, which keeps the processor in the fixture
// so that ActionAt, StreamAt and the other finders can walk its tree; the next Read replaces that
// tree, so nodes have to be fetched again after it. Tests that look at the reply call Run, which
// uses a processor of its own, runs the task only when it was read, and collects the published
// text.
const char kCanned[] = "{\"actions\":[{\"action\":\"\",\"results\":{\"success\":true}}]}";

class TwainDirectRead : public TwainDirectTest {};

TEST_F(TwainDirectRead, ATaskWithoutActionsIsAnsweredWithTheCannedSuccess) {
  // The third task does hold an action, but under another vendor; once that is dropped the task is
  // as empty as the first two.
  for (const char* task : {"{}", "{\"actions\":[]}",
                           "{\"actions\":[{\"action\":\"configure\",\"vendor\":\"0c8e9b00-0000-4000-8000-000000000001\"}]}"}) {
    SCOPED_TRACE(task);
    Outcome outcome = Run(task);
    EXPECT_TRUE(outcome.blRead);
    EXPECT_TRUE(outcome.blRan);
    // Compared as plain text, so key order and spacing count here, unlike in a comparison of
    // parsed JSON.
    EXPECT_EQ(kCanned, outcome.reply);
    EXPECT_EQ((long)strlen(kCanned), outcome.lDataSize);
    EXPECT_NE(std::string::npos, outcome.xml.find("<status>success</status>")) << outcome.xml;
  }
}

TEST_F(TwainDirectRead, AnotherVendorsElementIsDroppedWithEverythingBelowIt) {
  // One foreign element stands first in its list and one stands last. Dropping leaves no gap:
  // flatbed, second in the task, becomes source 0.
  ASSERT_TRUE(Read(Configure({Stream({Source("feeder", {}, ",\"vendor\":\"acme-vendor\""), Source("flatbed", {})}),
                              Stream({}, ",\"vendor\":\"ACME\"")})));
  // Has to stop the test when it fails, because SourceAt goes through this stream without checking
  // it for null.
  ASSERT_NE(nullptr, StreamAt(0));
  EXPECT_EQ(nullptr, StreamAt(1));
  ASSERT_NE(nullptr, SourceAt(0));
  EXPECT_STREQ("flatbed", SourceAt(0)->GetSource());
  EXPECT_EQ(nullptr, SourceAt(1));
}

TEST_F(TwainDirectRead, VendorsAreTheStandardsOursOrAnothers) {
  // GetGuidOwner is called without an object but answers by the vendor id handed to this read,
  // here in capitals while the table asks in small letters.
  Read("{}", "OUR-OWN-ID");
  struct Case {
    const char* szVendor;
    // 0 is the standard, also for a null or empty vendor, 1 is ours and 2 another's.
    // kTwainDirectVendorOwn gives 2 because this read was given a different id, and the last entry
    // shows that sharing a prefix with one of our names is not enough.
    int iOwner;
  } cases[] = {{nullptr, 0},
               {"", 0},
               {kTwainDirectVendorStandard, 0},
               {"211A1E90-11E1-11E5-9493-1697F925EC7B", 0},
               {"org.twaindirect", 0},
               {"our-own-id", 1},
               {"COM.VELMORA", 1},
               {"com.velmora.scan", 1},
               {kTwainDirectVendorOwn, 2},
               {"com.velmora.other", 2}};
  for (const Case& c : cases) EXPECT_EQ(c.iOwner, CProcessSwordTask::GetGuidOwner(c.szVendor)) << c.szVendor;
}

// Unset exceptions go on with the next stream or action, and the last one
// is ignored; an exception given higher up is inherited below.
TEST_F(TwainDirectRead, ExceptionsAreInheritedAndSettledOnceTheTaskIsRead) {
  std::string source = Source("feeder", {PixelFormat("bw1", {Attribute("threshold", {"128"})})});
  std::string task = "{\"actions\":[{\"action\":\"configure\",\"streams\":[" + Stream({source}) + "," +
                     Stream({source}) + "]},{\"action\":\"configure\",\"exception\":\"fail\",\"streams\":[" +
                     Stream({source}) + "]}]}";
  ASSERT_TRUE(Read(task));
  EXPECT_STREQ("nextAction", ActionAt(0)->GetException());
  EXPECT_STREQ("fail", ActionAt(1)->GetException());
  EXPECT_STREQ("nextStream", StreamAt(0)->GetException());
  // Last is judged within the action: this stream is ignored although another action follows.
  EXPECT_STREQ("ignore", StreamAt(1)->GetException());
  EXPECT_STREQ("nextStream", ValueAt(0)->GetException());
  EXPECT_STREQ("nextStream", PixelFormatAt(0)->GetBuiltIn(0)->GetException());
  // The finders start from stream 0 of action 0 unless told otherwise, so the value below stream 1
  // is reached link by link.
  EXPECT_STREQ("ignore", Nth(StreamAt(1)->GetFirstSource()->GetFirstPixelFormat()->GetFirstAttribute()->GetFirstValue(), 0)
                             ->GetException());
  // This stream is the last of its action too, but the inherited word comes before the default, so
  // it is not "ignore".
  EXPECT_STREQ("fail", Nth(ActionAt(1)->GetFirstStream(), 0)->GetException());
  ASSERT_TRUE(Read("{\"actions\":[{\"action\":\"configure\"}]}"));
  EXPECT_STREQ("ignore", ActionAt(0)->GetException());
}

TEST_F(TwainDirectRead, AKeyAtTheWrongLevelFailsTheTaskWithItsPath) {
  struct Case {
    std::string task;
    // The path counts from zero in each list it enters and ends with the offending key; a key at
    // the top stands alone. A list key whose value is no array, such as "streams":{}, is reported
    // in the same way as a misplaced one.
    const char* szKey;
  } cases[] = {
      {"{\"actions\":[{\"action\":\"configure\",\"sources\":[]}]}", "actions[0].sources"},
      {"{\"action\":\"configure\",\"actions\":[{\"action\":\"configure\"}]}", "action"},
      {Configure({Stream({Source("feeder", {PixelFormat("bw1", {}, ",\"values\":[]")})})}),
       "actions[0].streams[0].sources[0].pixelFormats[0].values"},
      {Configure({Stream({Source("feeder", {PixelFormat("bw1", {Attribute("x", {"1"}, ",\"value\":1")})})})}),
       "actions[0].streams[0].sources[0].pixelFormats[0].attributes[0].value"},
      {"{\"actions\":[{\"action\":\"configure\",\"streams\":{}}]}", "actions[0].streams"},
      {Configure({Stream({Source("feeder", {"{\"pixelFormat\":\"bw1\",\"attributes\":3}"})})}),
       "actions[0].streams[0].sources[0].pixelFormats[0].attributes"},
      // Names the reader takes without double quotes count as well.
      {Configure({Stream({Source("feeder", {PixelFormat("bw1", {"{attribute:'x',values:[{value:1,attributes:[]}]}"})})})}),
       "actions[0].streams[0].sources[0].pixelFormats[0].attributes[0].values[0].attributes"},
      {Configure({Stream({Source("feeder", {PixelFormat("bw1", {"{'attribute':'x','streams':0}"})})})}),
       "actions[0].streams[0].sources[0].pixelFormats[0].attributes[0].streams"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    // Run goes no further than Deserialize when reading fails, so the reply checked below was
    // published by the reading step itself.
    Outcome outcome = Run(c.task.c_str());
    EXPECT_FALSE(outcome.blRead);
    rapidjson::Document reply = Parse(outcome.reply);
    ASSERT_FALSE(reply.HasParseError()) << outcome.reply;
    const rapidjson::Value& results = reply["actions"][0]["results"];
    EXPECT_FALSE(results["success"].GetBool());
    EXPECT_STREQ("invalidTask", results["code"].GetString());
    EXPECT_STREQ(c.szKey, results["jsonKey"].GetString());
  }
  // Another vendor's object may hold what it likes.
  EXPECT_TRUE(Read("{\"actions\":[{\"action\":\"configure\",\"vendor\":\"acme\",\"sources\":[]}]}"));
}

// A value is read as the task writes it: a string without its quotes and
// escapes, anything else as written.  A text too long for a node's field
// leaves the field empty.
TEST_F(TwainDirectRead, ValuesAndNamesAreReadAsTheTaskWritesThem) {
  // 64 characters are already too many for a value's field. The log gets the whole text while the
  // node keeps an empty one, and the task is still accepted.
  const std::string sixtyFour(64, 'v');
  ASSERT_TRUE(Read(Configure({Stream({Source("feeder", {PixelFormat("bw1", {Attribute(
                                                                                "x", {"300", "\"300\"", "true", "null",
                                                                                      "-5", "3.5", "\"a\\\"b\"",
                                                                                      "\"" + sixtyFour + "\""})},
                                                                            ",\"name\":\"mine\"")})})})));
  std::vector<std::string> texts;
  for (CSwordValue* value = AttributeAt(0)->GetFirstValue(); value; value = value->GetNext())
    texts.push_back(value->GetValue());
  // The number 300 and the string "300" leave the same text in the node, so the text alone no
  // longer tells which of them the task wrote.
  EXPECT_EQ((std::vector<std::string>{"300", "300", "true", "null", "-5", "3.5", "a\"b", ""}), texts);
  EXPECT_TRUE(Logged("SStrCpy failed...<" + sixtyFour + ">"));
  EXPECT_STREQ("mine", PixelFormatAt(0)->GetName());
  // Escapes in words count as the characters they stand for.
  ASSERT_TRUE(Read(Configure({Stream({"{\"source\":\"fe\\u0065der\"}"})})));
  EXPECT_STREQ("feeder", SourceAt(0)->GetSource());
}

TEST_F(TwainDirectRead, AnExceptionTooLongForItsFieldLeavesTheActionItsDefault) {
  // The overlong word leaves the field empty, which counts as unset; as the only action is also
  // the last, it gets "ignore".
  std::string task = "{\"actions\":[{\"action\":\"configure\",\"exception\":\"" + std::string(64, 'e') + "\"}]}";
  ASSERT_TRUE(Read(task));
  EXPECT_STREQ("ignore", ActionAt(0)->GetException());
}

TEST_F(TwainDirectRead, EncryptionProfilesAreReadWhileTheyAreObjects) {
  // The 7 ends the reading of the list: the object behind it never becomes a node, yet the task as
  // a whole is accepted.
  ASSERT_TRUE(Read("{\"actions\":[{\"action\":\"encryptionProfiles\",\"exception\":\"fail\",\"encryptionProfiles\":["
                   "{\"name\":\"first\"},{\"name\":\"second\",\"exception\":\"nextEncryptionProfile\"},7,"
                   "{\"name\":\"unread\"}]}]}"));
  CSwordEncryptionProfile* first = ActionAt(0)->GetFirstEncryptionProfile();
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("first", first->GetName());
  // The first profile names no exception and inherits the action's; the second keeps its own.
  EXPECT_STREQ("fail", first->GetException());
  ASSERT_NE(nullptr, first->GetNext());
  EXPECT_STREQ("nextEncryptionProfile", first->GetNext()->GetException());
  EXPECT_EQ(nullptr, first->GetNext()->GetNext());
  EXPECT_EQ(nullptr, ActionAt(0)->GetFirstStream());
}

}  // namespace
