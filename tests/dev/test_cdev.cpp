// The device facade: its answers without a body, the host words of the
// device status codes, the last error text and the code maps of the
// device-side libraries.
#include <gtest/gtest.h>

#include <string>

#include "dev/dev_cdev.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_status.h"
#include "tests/support/platform_test.h"

namespace {

// The tests differ in how they build the CDev. The default constructor leaves it without a body,
// while the constructor with five arguments gives it one even when all five are null. Tests of the
// body's answers must use the second form, or they only see the fallback answers.
class DevFacade : public testsupport::PlatformTest {
 protected:
  DevFacade() : PlatformTest({"devfacade", "dev.log", 0, nullptr, true, false}) {}
};

TEST_F(DevFacade, WithoutABodyEveryOperationAnswersItsFailureAndLogs) {
  CDev dev;
  EXPECT_EQ(DEV_STS_FAIL, dev.InterfaceOpen(DEV_DRIVER_DEFAULT));
  EXPECT_STREQ("null impl", dev.GetLastErrorText());
  // Zero is the fallback without a body; a body without a device-manager link answers 3 instead,
  // so the two cases can be told apart.
  EXPECT_EQ(0, dev.GetDeviceStatus());
  EXPECT_FALSE(dev.ScanIsScanning());
  EXPECT_EQ(nullptr, dev.ScannerEntry(DB_FIRMWARE_ADF, nullptr));
  EXPECT_EQ(nullptr, dev.GetLexiconStatus(DEV_STS_SUCCESS));
  // The exception among these fallbacks: user input reports success although nothing is there to
  // take it.
  EXPECT_EQ(DEV_STS_SUCCESS, dev.UserInput("x"));
  EXPECT_FALSE(dev.SetUpdateMeters(true));
  EXPECT_EQ(DEV_STS_FAIL, dev.RegisterFirstImageCallback(nullptr, nullptr));
  dev.ScanEnd();
  dev.ResourceEnd();
  // Eleven facade calls stand above, and eleven log lines are expected. A further call that logs
  // this text must raise the number.
  EXPECT_EQ(11u, testsupport::CountOf(LogText(), "m_pdevimpl is null..."));
}

TEST_F(DevFacade, StatusCodesGiveTheirHostWords) {
  CDev dev(nullptr, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    // The code is held as a plain number so that the table can list values without an enumerator,
    // up to 0xffffffff. Note the crossing of names: ENDOFJOB gives "endofoutput", while
    // ENDOFOUTPUT gives "fail".
    unsigned int u32Code;
    const char* szWord;
  } cases[] = {{DEV_STS_SUCCESS, "success"},
               {DEV_STS_ENDOFJOB, "endofoutput"},
               {DEV_STS_ENDOFOUTPUT, "fail"},
               {DEV_STS_DOUBLEDOCUMENT, "multifeed"},
               {DEV_STS_NOIMAGEAVAILABLE, "noimageready"},
               {DEV_STS_PROCESSERROR, "imageprocessingerror"},
               {DEV_STS_LOWMEMORY, "nomemory"},
               {DEV_STS_NOTOWNER, "notowner"},
               {1, "fail"},
               {2, "fail"},
               {27, "fail"},
               {28, "fail"},
               {30, "fail"},
               {32, "fail"},
               {33, "fail"},
               {0xffffffffu, "fail"}};
  for (const Case& c : cases) EXPECT_STREQ(c.szWord, dev.GetLexiconStatus((EDEVSTS)c.u32Code)) << c.u32Code;
  EXPECT_STREQ("ENDOFJOB", DevStatusName(DEV_STS_ENDOFJOB));
  // A status out of range still gets a printable name, whereas the event lookup below answers null
  // for LAST, so its callers must check.
  EXPECT_STREQ("LAST", DevStatusName((EDEVSTS)40));
  EXPECT_STREQ("pnpchange", DevEventWord(DEV_EVENT_PNPCHANGE));
  EXPECT_EQ(nullptr, DevEventWord(DEV_EVENT_LAST));
}

TEST_F(DevFacade, LastErrorTextKeepsItsTextAgainstNullAndIsCut) {
  CDev dev(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ("", dev.GetLastErrorText());
  dev.SetLastErrorText("paper jam in the feeder");
  dev.SetLastErrorText(nullptr);
  EXPECT_STREQ("paper jam in the feeder", dev.GetLastErrorText());
  const std::string longText(600, 'x');
  dev.SetLastErrorText(longText.c_str());
  // Of the 600 characters 511 are kept, which makes 512 bytes with the terminating zero.
  EXPECT_EQ(std::string(511, 'x'), dev.GetLastErrorText());
}

TEST_F(DevFacade, DeviceAndComponentStatusWordsMapExactly) {
  struct Case {
    const char* szWord;
    bool blKnown;
    EDEVSTS edevsts;
  } device[] = {{"success", true, DEV_STS_SUCCESS},
                {"endofoutput", true, DEV_STS_ENDOFJOB},
                {"multifeed", true, DEV_STS_DOUBLEDOCUMENT},
                {"endofmessages", true, DEV_STS_ENDOFMESSAGES},
                {"notowner", true, DEV_STS_NOTOWNER},
                {"fail", false, DEV_STS_FAIL},
                {"endofinput", false, DEV_STS_FAIL},
                {"Success", false, DEV_STS_FAIL},
                {"", false, DEV_STS_FAIL},
                {nullptr, false, DEV_STS_FAIL}};
  for (const Case& c : device) {
    // Starting from LAST shows that the lookup writes its output even when it answers false: an
    // unknown, wrongly cased, empty or null word must turn it into FAIL.
    EDEVSTS edevsts = DEV_STS_LAST;
    EXPECT_EQ(c.blKnown, DevStatusFromDeviceWord(c.szWord, &edevsts)) << (c.szWord ? c.szWord : "null");
    EXPECT_EQ(c.edevsts, edevsts) << (c.szWord ? c.szWord : "null");
  }
  EXPECT_EQ(DEV_STS_LOWMEMORY, DevStatusFromZibroWord("nomemory"));
  EXPECT_EQ(DEV_STS_ENDOFJOB, DevStatusFromZibroWord("endofoutput"));
  // This lookup has no flag for an unknown word, so "busy" simply becomes FAIL.
  EXPECT_EQ(DEV_STS_FAIL, DevStatusFromZibroWord("busy"));
}

TEST_F(DevFacade, BodyStartsWithItsConstructionValues) {
  CDev dev(nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, dev.GetDevImpl());
  EXPECT_EQ(DEV_STS_PROCESSERROR, dev.GetCalibrateStatus());
  EXPECT_EQ(3, dev.GetDeviceStatus()) << "no device-manager link: not online";
  EXPECT_FALSE(dev.SetUpdateMeters(true));
  // Only switching the meter update on is refused here; switching it off succeeds.
  EXPECT_TRUE(dev.SetUpdateMeters(false));
  EXPECT_EQ(DEV_STS_SUCCESS, dev.RegisterFirstImageCallback(nullptr, nullptr))
      << "the facade answers success whenever it has a body";
}

}  // namespace
