// The reply to a TWAIN Direct task: the JSON the writer makes in its two
// forms, the error objects, and its publication for the host, each reply
// read back as the host reads it and checked with jq.
#include <gtest/gtest.h>

#include <climits>

#include "drv/drv_cdrvtwaindirect_jsontext.h"
#include "tests/db/test_dbcatalogue_support.h"
#include "tests/drv/test_cdrvtwaindirect_support.h"

namespace {

using namespace tdtest;

// Checks replies at three depths: whole tasks sent through Run, a CSwordTaskResponse driven by
// hand, and the escaping functions alone. The tests that drive a writer call Read("{}") first,
// only to have a processor to hand it or to take it from. Jq brings a reply into compact form with
// sorted keys, so expected texts list their keys alphabetically and both written forms can be
// compared with one string. It returns "" for a text that is not JSON, which makes a comparison
// with "" a check of validity.
class TwainDirectReply : public TwainDirectTest {
 protected:
  // A configure task whose one attribute of our own vendor is applied.
  std::string OwnTextTask(const std::string& a_value) {
    // The value is put into the task as raw JSON, so a caller passing a string brings its own
    // quotes and escapes. The vendor is the one Run passes by default, which makes the attribute
    // ours.
    return Configure({Stream({Source("feeder", {PixelFormat("bw1", {Attribute(
                                                                       "stamptextmessage1", {a_value},
                                                                       std::string(",\"vendor\":\"") +
                                                                           kTwainDirectVendorOwn + "\"")})})})});
  }
};

TEST_F(TwainDirectReply, ATextThatIsNotJsonIsAnsweredWithTheParsersOffset) {
  const char* task = "{\"actions\":[{\"action\":\"configure\",}]}";
  // The expected offset comes from the same parser on the same text, so the test does not depend
  // on where exactly the parser stops at the stray comma.
  COsJson parser;
  unsigned int offset = 0;
  ASSERT_FALSE(parser.Load(task, &offset, false));
  Outcome outcome = Run(task);
  EXPECT_FALSE(outcome.blRead);
  ASSERT_NE("", Jq(outcome.reply)) << outcome.reply;
  EXPECT_EQ("{\"actions\":[{\"action\":\"\",\"results\":{\"characterOffset\":" + std::to_string(offset) +
                ",\"code\":\"invalidJson\",\"success\":false}}]}",
            Jq(outcome.reply));
  EXPECT_TRUE(Logged("Deserialize: Load failed..."));
}

TEST_F(TwainDirectReply, ActionsThatAreNoArrayAreAnInvalidTask) {
  // A null is not taken for a missing key: {} is answered with success, {"actions":null} with an
  // error.
  for (const char* task : {"{\"actions\":{}}", "{\"actions\":\"configure\"}", "{\"actions\":null}"}) {
    SCOPED_TRACE(task);
    Outcome outcome = Run(task);
    EXPECT_FALSE(outcome.blRead);
    EXPECT_EQ("{\"actions\":[{\"action\":\"\",\"results\":{\"code\":\"invalidTask\",\"jsonKey\":\"actions\","
              "\"success\":false}}]}",
              Jq(outcome.reply))
        << outcome.reply;
  }
}

// A value is a number when its text is one JSON reads as the same number
// in 32 bits, a bare token for true, false and null, else a string.
TEST_F(TwainDirectReply, AppliedValuesAreWrittenByTheKindOfTheirText) {
  Read("{}");
  struct Case {
    const char* szText;
    // The token expected in the reply, quotes included. 2147483647, the largest signed 32-bit
    // number, is written bare and 2147483648 is quoted; 007, 3.5 and -5 are quoted as well.
    const char* szJson;
  } cases[] = {{"300", "300"},          {"0", "0"},
               {"-5", "\"-5\""},        {"3.5", "\"3.5\""},
               {"auto", "\"auto\""},    {"true", "true"},
               {"null", "null"},        {"", "\"\""},
               {"a\"b\\c", "\"a\\\"b\\\\c\""}, {"007", "\"007\""},
               {"2147483647", "2147483647"}, {"2147483648", "\"2147483648\""},
               {"tab\there", "\"tab\\there\""}};
  for (bool pack : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.szText);
      CSwordTaskResponse writer(m_processor.get());
      writer.SetPack(pack);
      CSwordValue value(m_processor.get(), &writer, "k", c.szText, "", "");
      value.SetStatus(SWORD_STATUS_SUCCESS);
      // The value writes only its own object, so the array around it is opened and closed here,
      // with the same level both times.
      writer.JSON_ARR_BGN(11, "");
      value.BuildTaskReply();
      writer.JSON_ARR_END(11, "");
      EXPECT_EQ(std::string("[{\"value\":") + c.szJson + "}]", Jq(writer.GetTaskResponse()))
          << writer.GetTaskResponse();
    }
  }
}

TEST_F(TwainDirectReply, AnAppliedTextIsEchoedEscaped) {
  Outcome outcome = Run(OwnTextTask("\"say \\\"hi\\\" \\\\ now\"").c_str());
  ASSERT_TRUE(outcome.blRan) << outcome.reply;
  rapidjson::Document reply = Parse(outcome.reply);
  ASSERT_FALSE(reply.HasParseError()) << outcome.reply;
  const rapidjson::Value& attribute =
      reply["actions"][0]["streams"][0]["sources"][0]["pixelFormats"][0]["attributes"][0];
  EXPECT_STREQ(kTwainDirectVendorOwn, attribute["vendor"].GetString());
  EXPECT_STREQ("say \"hi\" \\ now", attribute["values"][0]["value"].GetString());
  // The setting holds the unescaped text; the escapes exist only in the task and in the reply.
  EXPECT_STREQ("say \"hi\" \\ now", m_database->GetCurrentStringFromId(DB_ID_STAMPTEXTMESSAGE1));
  EXPECT_NE("", Jq(outcome.reply));
}

TEST_F(TwainDirectReply, PackedAndPrettyFormsHoldTheSameReply) {
  std::string task = Configure({Stream({Source("feederFront", {PixelFormat("bw1", {Attribute("resolution", {"300"}),
                                                                                   Attribute("threshold", {"128"})})})},
                                       ",\"name\":\"main\"")});
  SetConfig(kSectionIdentity, kTagPack, "0");
  Outcome pretty = Run(task.c_str());
  // The switch is also understood in hexadecimal. Run makes a new processor each time, so the
  // changed setting takes effect with the next call.
  SetConfig(kSectionIdentity, kTagPack, "0x1");
  Outcome packed = Run(task.c_str());
  ASSERT_TRUE(pretty.blRan && packed.blRan);
  EXPECT_EQ(Jq(pretty.reply), Jq(packed.reply));
  EXPECT_NE("", Jq(packed.reply));
  // Holds for the whole reply only because no name or value in this task contains a blank.
  EXPECT_EQ(std::string::npos, packed.reply.find_first_of(" \t\n")) << packed.reply;
  EXPECT_NE(std::string::npos, pretty.reply.find("\n\t\t{\n")) << pretty.reply;
  // A closing bracket after a member that ended with a comma stays on that
  // member's line.
  EXPECT_NE(std::string::npos, pretty.reply.find("}\t\t\t]")) << pretty.reply;
  EXPECT_EQ((long)pretty.reply.size(), pretty.lDataSize);
  EXPECT_EQ(0, dbtest::XmlLint(m_dir / "reply.xml", packed.xml)) << packed.xml;
  EXPECT_NE(std::string::npos, packed.xml.find("<id>twaindirect</id>"));
  EXPECT_NE(std::string::npos, packed.xml.find("<filename><![CDATA[" + ReplyPath() + "]]></filename>"));
}

TEST_F(TwainDirectReply, AnActionThatEndsWithoutTextAddsNothing) {
  std::string configure = Configure({Stream({Source("feeder", {PixelFormat("bw1")})})});
  // The first 12 characters, {"actions":[, are cut from the configure task, so that its action and
  // closing brackets follow the scan action.
  std::string task = "{\"actions\":[{\"action\":\"scan\",\"exception\":\"ignore\"}," +
                     configure.substr(strlen("{\"actions\":["));
  Outcome outcome = Run(task.c_str());
  EXPECT_TRUE(outcome.blRan);
  rapidjson::Document reply = Parse(outcome.reply);
  ASSERT_FALSE(reply.HasParseError()) << outcome.reply;
  // The scan action leaves neither an entry nor a stray comma, and configure moves up to index 0.
  ASSERT_EQ(1u, reply["actions"].Size());
  EXPECT_STREQ("configure", reply["actions"][0]["action"].GetString());
  EXPECT_NE("", Jq(outcome.reply));
}

// Only the first error of an action is kept.
TEST_F(TwainDirectReply, ASecondErrorChangesNothing) {
  Read("{}");
  CSwordTaskResponse writer(m_processor.get());
  writer.SetError("fail", "actions[0].streams", "invalidTask", -1, true);
  std::string first = writer.GetTaskResponse();
  // Key, code and offset all differ from the first call, so any of them getting through would
  // change the text.
  writer.SetError("fail", "", "invalidJson", 4, true);
  EXPECT_EQ(first, writer.GetTaskResponse());
  EXPECT_NE("", Jq(first));
}

// A reply longer than the first block grows it: the published block has
// the grown size and datasize the text's length.
TEST_F(TwainDirectReply, ALongReplyGrowsItsBlock) {
  Read("{}");
  // The processor's own writer is used, because its reply is the one published below.
  CSwordTaskResponse* writer = m_processor->GetSwordTaskResponse();
  writer->JSON_OBJ_BGN(0, "");
  writer->JSON_ARR_BGN(1, "items");
  for (int i = 0; i < 5000; i++) writer->JSON_NUM_SET(2, "number", ",", i);
  writer->JSON_ARR_END(1, "");
  writer->JSON_OBJ_END(0, "");
  // Stops the test if the text would still fit the first block, since the checks after it would
  // then say nothing about growth.
  ASSERT_GT(writer->GetTaskLength(), 70000);
  EXPECT_GT(writer->GetTaskSize(), 65536);
  writer->BuildLexiconTaskReply();
  Outcome outcome;
  Collect(&outcome);
  EXPECT_EQ(writer->GetTaskLength(), outcome.lDataSize);
  EXPECT_EQ(writer->GetTaskResponse(), outcome.reply);
  // The file holds the whole block, more than the text itself, which is why the host may read only
  // datasize bytes of it.
  EXPECT_EQ((size_t)writer->GetTaskSize(), testsupport::ReadFileText(ReplyPath()).size());
}

TEST_F(TwainDirectReply, WithoutALogFolderTheHostIsAnsweredFail) {
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY, "");
  // An empty task is otherwise answered with success, so the fail comes from the missing folder
  // alone.
  Outcome outcome = Run("{}");
  EXPECT_NE(std::string::npos, outcome.xml.find("<status>fail</status>")) << outcome.xml;
  EXPECT_EQ(std::string::npos, outcome.xml.find("reportdatafile"));
}

TEST(TwainDirectJsonText, EscapesAreUndoneAndRedone) {
  struct Case {
    const char* szWritten;
    const char* szText;
  } cases[] = {{"plain", "plain"},
               {"a\\\"b", "a\"b"},
               {"back\\\\slash\\/", "back\\slash/"},
               {"\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
               {"\\u0041\\u00e9\\u20ac", "A\xc3\xa9\xe2\x82\xac"},
               {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
               {"\\ud83d alone", "\xef\xbf\xbd alone"}};
  for (const Case& c : cases) {
    char text[64];
    snprintf(text, sizeof text, "%s", c.szWritten);
    SwordJsonUnescape(text);
    EXPECT_STREQ(c.szText, text) << c.szWritten;
  }
  const char* raw = "q\"b\\\x01\n";
  std::string escaped(SwordJsonEscapedLength(raw), '?');
  EXPECT_EQ(&escaped[0] + escaped.size(), SwordJsonEscape(&escaped[0], raw));
  EXPECT_EQ("q\\\"b\\\\\\u0001\\n", escaped);
}

}  // namespace
