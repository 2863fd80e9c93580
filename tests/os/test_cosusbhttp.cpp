// The event channel with a network scanner: the PC id, registration of the
// panel's buttons, the long poll, the ".events" record, and the stop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "os/os_cosmonitor.h"
#include "tests/os/test_cosusbhttp_support.h"
#include "tests/support/process_namespace.h"
#include "tests/support/thread_ends.h"

namespace {

TEST_F(UsbHttpTest, ThePcIdIsOneGuidKeptAcrossObjectsAndRacingProcesses) {
  testsupport::WriteFileText(Test() + "/pcid.txt", "not a guid\n");
  char first[64] = "", second[64] = "";
  { COsUsbHttp channel(0xFFFFFFFFu, Test().c_str(), nullptr, false, first, sizeof first); }
  EXPECT_TRUE(Logged("event>>> maxbuttons=9"));
  EXPECT_TRUE(Logged("Bad pcid (we'll try to make a new one)...<not a guid"));
  std::string stored = testsupport::ReadFileText(Test() + "/pcid.txt");
  EXPECT_EQ(first, stored) << "36 characters, no line end";
  EXPECT_EQ("True\n", Python(Test() + "/pcid.txt", "import uuid;print(str(uuid.UUID(t))==t and len(t)==36)"));
  { COsUsbHttp channel(5, Test().c_str(), nullptr, false, second, sizeof second); }
  EXPECT_STREQ(first, second);
  EXPECT_TRUE(Logged("event>>> maxbuttons=5"));

  // Processes starting at once with no id yet agree on one.
  std::string folder = m_dir / "race";
  mkdir(folder.c_str(), 0755);
  std::vector<pid_t> children;
  for (int i = 0; i < 6; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      char id[64] = "";
      { COsUsbHttp channel(9, folder.c_str(), nullptr, false, id, sizeof id); }
      testsupport::WriteFileText(folder + "/seen." + std::to_string(i), id);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  std::string winner = testsupport::ReadFileText(folder + "/pcid.txt");
  EXPECT_EQ(36u, winner.size());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(winner, testsupport::ReadFileText(folder + "/seen." + std::to_string(i)));
}

// Two processes start together with no id yet: this one's read finds no
// file, then the other links its id before this one makes its own.  This
// one ends with the other's id, and the file keeps it.
TEST_F(UsbHttpTest, APcIdReadThatFindsNoFileTakesTheIdLinkedMeanwhile) {
  const std::string path = Test() + "/pcid.txt";
  std::string read = OsUsbHttpPcIdRead(path.c_str());
  ASSERT_EQ("", read) << "no file yet";
  const std::string winner = "0f8fad5b-d9cb-469f-a165-70867728950e";
  testsupport::WriteFileText(path, winner);
  EXPECT_EQ(winner, OsUsbHttpPcIdSettle(path.c_str(), Test().c_str(), read));
  EXPECT_EQ(winner, testsupport::ReadFileText(path));
  // The first step that finds the file keeps its id as it is.
  EXPECT_EQ(winner, OsUsbHttpPcIdSettle(path.c_str(), Test().c_str(), OsUsbHttpPcIdRead(path.c_str())));
}

TEST_F(UsbHttpTest, AChannelWithoutFilesStopsWithoutSending) {
  StartWeb();
  char id[64] = "";
  { COsUsbHttp channel(9, Test().c_str(), nullptr, false, id, sizeof id); channel.MonitorStop(true); }
  EXPECT_TRUE(Requests().empty());
}

// The exchange of a network scanner with a button file, from its status to
// an event written for the rest of the service.
TEST_F(UsbHttpTest, RegistersPollsAndWritesTheEventRecord) {
  std::string icon = m_dir / "icon.png";
  testsupport::WriteFileText(icon, std::string("\x89PNG\r\n\x1a\n\x00\x01\xff\xfe", 12));
  // A program already running by its name is not started again: a name of
  // this test's own, written in the button file with a doubled slash.
  std::string program = WriteButtonProgram(m_dir, "web-press", m_dir / "marker");
  std::string doubled = m_dir.path() + "/" + program.substr(m_dir.path().size());
  testsupport::WriteFileText(Test() + "/test.buttons",
                             "<ocpbuttons><displaystring>Ann & Bob</displaystring><securitypin>1234</securitypin>"
                             "<button><buttonnumber>3</buttonnumber><text>Scan Now</text><papersource>ADF"
                             "</papersource><ocpgraphiclocation>topoftext</ocpgraphiclocation><filename>" + icon +
                             "</filename><program>" + doubled +
                             "</program><owner>/opt/own//er</owner></button>"
                             "<button><buttonnumber>4</buttonnumber><text>Gone</text><program>/nonexistent/p"
                             "</program></button></ocpbuttons>");
  testsupport::WriteFileText(Events() + "/1.json", "{\"EventSeqNum\":\"7\",\"Event\":\"3\",\"program\":\"/bin/evil\"}");
  StartWeb();
  WriteScannerList();
  NewChannel();
  m_channel->MonitorUserChanged("true", "5", "ann");
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  ASSERT_TRUE(Eventually([&] {
    for (const std::string& line : RequestsOf("GET", "api/scanner/event"))
      if (line.find("EventSeqNum=7") != std::string::npos) return true;
    return false;
  })) << testsupport::ReadFileText(WebLog());
  std::string events = Test() + "/test.events";
  ASSERT_TRUE(Eventually([&] {
    return testsupport::FileExists(events) && testsupport::ReadFileText(events).find("\"7\"") != std::string::npos;
  }));
  m_channel->MonitorStop(true);

  // The order of requests: status, release, registration, long polls.
  std::vector<std::string> all = Requests();
  ASSERT_GE(all.size(), 4u);
  EXPECT_NE(std::string::npos, all[0].find("\"path\": \"api/config/settings\""));
  EXPECT_NE(std::string::npos, all[1].find("\"method\": \"DELETE\""));
  EXPECT_NE(std::string::npos, all[2].find("\"method\": \"POST\""));
  EXPECT_NE(std::string::npos, all[3].find("Timeout=1&LP")) << all[3];
  EXPECT_NE(std::string::npos, all.back().find("\"method\": \"DELETE\"")) << "unregistered at the stop";

  // The registration body, read by Python.
  std::string post = m_dir / "post.json";
  testsupport::WriteFileText(post, RequestsOf("POST", "api/scanner/event").at(0));
  std::string checks = Python(
      post,
      std::string("b=json.loads(json.loads(t)['body']);f=json.loads(t)['body'];"
      "frag=f[f.index('\"EventButtons\"'):-1].encode();"
      "frag+=b'\\0'*(len(frag)%2);s=sum(struct.unpack('<%dH'%(len(frag)//2),frag));"
      "s=(s&0xffff)+(s>>16);s=(s&0xffff)+(s>>16);"
      "print(list(b)[:8]);print(b['DisplayString'],b['SecurityPin'],b['EventSeqNum'],b['DisplayImage']);"
      "print(int(b['JobInfoId'])==(~s&0xffff));"
      "e=b['EventButtons'];print(len(e),e[0]['ButtonNumber'],e[0]['Text'],e[0]['PaperSource'],"
      "e[0]['OcpGraphicLocation']);print(base64.urlsafe_b64decode(e[0]['Image'])==open('") +
          icon + "','rb').read())");
  EXPECT_EQ(
      "['EventType', 'PCID', 'EventSeqNum', 'DisplayString', 'SecurityPin', 'JobInfoId', 'DisplayImage', "
      "'EventButtons']\nAnn%20%26%20Bob 1234 0 \nTrue\n1 3 Scan%20Now ADF Top\nTrue\n",
      checks);
  EXPECT_FALSE(Logged("\"SecurityPin\":\"1234\"")) << "the PIN is never logged";
  EXPECT_TRUE(Logged("\"SecurityPin\":\"<set>\""));

  // The record: who and when first, then the button's owner and program;
  // the scanner's own "program" is not kept.
  std::string record = Python(events, "print(list(json.loads(t))[:5]);r=json.loads(t);print(r['username'],r['owner'],"
                                      "r['program'],r['Event'],'/bin/evil' in t)");
  EXPECT_EQ("['timestamp', 'username', 'owner', 'program', 'EventSeqNum']\nann /opt/own/er " + program + " 3 False\n",
            record);
  // The service starts the pressed button's program.
  EXPECT_TRUE(Eventually([&] { return testsupport::FileExists(m_dir / "marker"); }));
}

TEST_F(UsbHttpTest, SequenceNumbersOfLongPollAnswers) {
  testsupport::WriteFileText(Test() + "/test.buttons", "<ocpbuttons></ocpbuttons>");
  StartWeb();
  WriteScannerList();
  NewChannel();
  m_channel->MonitorUserChanged("true", "5", "ann");
  // "skip" keeps the number, "0" is taken and logged, and "Registered"
  // answers carry theirs inside.
  testsupport::WriteFileText(Events() + "/1.json", "{\"EventSeqNum\":\"12\",\"Event\":\"a\"}");
  testsupport::WriteFileText(Events() + "/2.json", "{\"EventSeqNum\":\"skip\",\"Event\":\"b\"}");
  testsupport::WriteFileText(Events() + "/3.json", "{\"Registered\":{\"EventSeqNum\":\"21\"},\"EventSeqNum\":\"9\"}");
  testsupport::WriteFileText(Events() + "/4.json", "{\"EventSeqNum\":\"0\",\"Event\":\"c\"}");
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  auto numbers = [&] {
    std::string seen;
    for (const std::string& line : RequestsOf("GET", "api/scanner/event")) {
      size_t at = line.find("EventSeqNum=");
      seen += line.substr(at + 12, line.find('&', at) - at - 12) + " ";
    }
    return seen;
  };
  ASSERT_TRUE(Eventually([&] { return numbers().find("0 12 12 21 0 ") != std::string::npos; })) << numbers();
  m_channel->MonitorStop(true);
  EXPECT_TRUE(Logged("bad EventSeqNum...<0> (but we'll keep going)"));
}

// Channel threads that ended before their first status (they died at
// once): the start answers failure instead of waiting for it for ever.
TEST_F(UsbHttpTest, AStartWhoseChannelThreadDiedBeforeItsStatusFails) {
  testsupport::WriteFileText(Test() + "/test.buttons", "<ocpbuttons></ocpbuttons>");
  StartWeb();
  WriteScannerList();
  NewChannel();
  for (const char* name : {"COsUsbHttps::Event", "COsUsbHttps::Monitor"}) {
    testsupport::ProcedureDies dies(name);
    EXPECT_FALSE(testsupport::ReturnsWithin<bool>(std::string("the channel's start, ") + name + " dying",
                                                 [&] { return m_channel->MonitorStart(nullptr); }))
        << name;
    EXPECT_EQ(1, dies.Died()) << name;
    m_channel->MonitorStop(true);
  }
}

// The HTTP client gives up on a long poll that the scanner holds too long:
// that counts as no data, and the channel waits before it polls again.
TEST_F(UsbHttpTest, ALongPollThatTimesOutWaitsBeforeTheNext) {
  // The client's shortest time-out is 5 s; the scanner holds the first poll
  // 8 s.
  Cfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTGETEVENT, "5000");
  Cfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTWAITING, "5000");
  testsupport::WriteFileText(Test() + "/test.buttons", "<ocpbuttons></ocpbuttons>");
  StartWeb("{\"GET api/scanner/event\":[{\"status\":200,\"body\":\"{}\",\"delay\":8},{\"status\":408}]}");
  WriteScannerList();
  NewChannel();
  m_channel->MonitorUserChanged("true", "5", "ann");
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  ASSERT_TRUE(Eventually([&] { return RequestsOf("GET", "api/scanner/event").size() >= 2; }));
  m_channel->MonitorStop(true);
  EXPECT_TRUE(Logged("event>>> rsp <nodata> <1> <0>"));
  std::vector<std::string> polls = RequestsOf("GET", "api/scanner/event");
  // Load can only lengthen the gap: the client's 5 s and the 5 s wait, less
  // what the first request took to reach the stand-in (allowed up to 3 s).
  // Without the wait the next poll would follow the time-out at once.
  EXPECT_GE(ArrivedAt(polls[1]) - ArrivedAt(polls[0]), 7.0) << polls[0] << "\n" << polls[1];
}

// Releases of the registration, waiting or not, read the scanner's answer.
TEST_F(UsbHttpTest, ReleasesCountTheScannersAnswers) {
  StartWeb("{}");
  WriteScannerList();
  NewChannel();
  // Nobody is logged in: after its status exchange the channel sends
  // nothing of its own.
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  ASSERT_TRUE(Eventually([&] { return Logged("event>>> GetApiConfigSettings exit"); }));
  struct Case {
    const char* answers;
    bool wait;
    EOSSTS result;
    size_t requests;
  } cases[] = {
      {"[{\"status\":404}]", true, OS_STS_SUCCESS, 1},
      {"[{\"status\":405}]", true, OS_STS_SUCCESS, 1},
      {"[{\"status\":429,\"times\":2},{\"status\":404}]", true, OS_STS_SUCCESS, 3},
      {"[{\"status\":500}]", true, OS_STS_SUCCESS, 1},  // the transport's own status
      {"[{\"status\":403}]", true, OS_STS_USBHTTP_NOTOWNER, 1},
      {"[{\"status\":200}]", false, OS_STS_SUCCESS, 1},
      {"[{\"status\":404}]", false, OS_STS_SUCCESS, 1},
      {"[{\"status\":429}]", false, OS_STS_FAIL, 1},
      {"[{\"status\":403}]", false, OS_STS_USBHTTP_NOTOWNER, 1},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.answers) + (c.wait ? " waiting" : " once");
    testsupport::WriteFileText(Script(), std::string("{\"DELETE api/scanner/event\":") + c.answers + "}");
    remove(WebLog().c_str());
    EXPECT_EQ(c.result, m_channel->DeleteApiScannerEvent(false, c.wait, false)) << what;
    std::vector<std::string> deletes = RequestsOf("DELETE", "api/scanner/event");
    EXPECT_EQ(c.requests, deletes.size()) << what;
    if (!deletes.empty()) {
      EXPECT_NE(std::string::npos, deletes[0].find("PCID=")) << deletes[0];
    }
  }
}

// A press of a configured button writes its record everywhere, but only
// the scanner service starts its program.
TEST_F(UsbHttpTest, APressStartsItsProgramOnlyInTheService) {
  std::string marker = m_dir / "marker";
  std::string program = WriteButtonProgram(m_dir, "service-press", marker);
  testsupport::WriteFileText(Test() + "/test.buttons", "<ocpbuttons><button><buttonnumber>2</buttonnumber><program>" +
                                                           program + "</program></button></ocpbuttons>");
  StartWeb();
  WriteScannerList();
  struct Case {
    const char* application;
    const char* number;
    bool started;
  } cases[] = {
      {"/usr/bin/scanapp", "31", false},
      {"/opt/x/vsscannerservice/vsscannerservice", "32", true},
  };
  for (const Case& c : cases) {
    Cfg(OS_CFGTAG_APPLICATION, c.application);
    NewChannel();
    m_channel->MonitorUserChanged("true", "5", "ann");
    ASSERT_TRUE(m_channel->MonitorStart(nullptr));
    testsupport::WriteFileText(Events() + "/" + c.number + ".json",
                               std::string("{\"EventSeqNum\":\"") + c.number + "\",\"Event\":\"2\"}");
    // A program is started before its record is logged.
    ASSERT_TRUE(Eventually([&] {
      return Logged("\"program\":\"" + program + "\",\"EventSeqNum\":\"" + c.number + "\",\"Event\":\"2\"}>");
    })) << c.application;
    EXPECT_EQ(c.started, Logged("usbpnp>>> program started: <" + program + ">")) << c.application;
    if (c.started) {
      EXPECT_TRUE(Eventually([&] { return testsupport::FileExists(marker); }));
    } else {
      EXPECT_FALSE(testsupport::FileExists(marker));
    }
    EXPECT_NE(std::string::npos, testsupport::ReadFileText(Test() + "/test.events").find(c.number));
    m_channel->MonitorStop(true);
    m_channel.reset();
  }
}

// A user change, a button-file change and the stop come from other
// threads while the channel's threads poll and write.
TEST_F(UsbHttpTest, ChannelThreadsWithUserChangesAndStop) {
  testsupport::WriteFileText(Test() + "/test.buttons", "<ocpbuttons></ocpbuttons>");
  StartWeb();
  WriteScannerList();
  NewChannel();
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  std::thread users([&] {
    for (int i = 0; i < 20; ++i) {
      m_channel->MonitorUserChanged(i % 2 ? "false" : "true", "5", i % 2 ? "" : "ann");
      m_channel->UpdateOcp(true);
    }
  });
  testsupport::WriteFileText(Events() + "/1.json", "{\"EventSeqNum\":\"3\",\"Event\":\"x\"}");
  users.join();
  m_channel->MonitorUserChanged("true", "5", "ann");
  EXPECT_TRUE(Eventually([&] { return testsupport::FileExists(Test() + "/test.events"); }));
  m_channel->MonitorStop(true);
  m_channel->MonitorStop(true);
}

}  // namespace

namespace {

// The status exchange at the start of a channel, against scripted answers.
class UsbHttpStatus : public UsbHttpTest {
 protected:
  // Starts a channel and waits for the end of its status exchange.
  void RunExchange() {
    WriteScannerList();
    NewChannel();
    ASSERT_TRUE(m_channel->MonitorStart(nullptr));
    ASSERT_TRUE(Eventually([&] { return Logged("event>>> GetApiConfigSettings exit"); }));
    m_channel->MonitorStop(false);
  }
  bool InquiryWritten() const { return testsupport::FileExists(Test() + "/test.inquiry"); }
};

TEST_F(UsbHttpStatus, FailedAnswersEndTheExchangeWithoutAStatusFile) {
  struct Case {
    const char* script;
    size_t requests;
  } cases[] = {
      {"{\"GET api/config/settings\":[{\"status\":500,\"body\":\"x\"}]}", 3},
      {"{\"GET api/config/settings\":[{\"status\":429,\"times\":2},{\"status\":404,\"body\":\"<html>\"}]}", 3},
      {"{\"GET api/config/settings\":[{\"status\":200,\"body\":\"\"}]}", 3},
  };
  for (const Case& c : cases) {
    testsupport::WriteFileText(Script(), c.script);
    if (!m_web.Port()) StartWeb(c.script);
    remove(WebLog().c_str());
    testsupport::WriteFileText(m_logPath, "");
    RunExchange();
    EXPECT_FALSE(InquiryWritten()) << c.script;
    EXPECT_EQ(c.requests, RequestsOf("GET", "api/config/settings").size()) << c.script;
    EXPECT_TRUE(Logged("event>>> WriteRead failed...GET http://" + m_web.Address() + "/api/config/settings, retrying"));
  }
  // A status file that does not parse ends it before any request.
  testsupport::WriteFileText(Test() + "/test.inquiry", "x");
  remove(WebLog().c_str());
  RunExchange();
  EXPECT_TRUE(RequestsOf("GET", "api/config/settings").empty());
  EXPECT_EQ("x", testsupport::ReadFileText(Test() + "/test.inquiry"));
}

TEST_F(UsbHttpStatus, AnAnswerWithoutSerialAsksForTheStatusAndIsWritten) {
  StartWeb("{\"GET api/config/settings\":[{\"status\":200,\"body\":"
           "\"{\\\"SystemStatus\\\":{\\\"Vid\\\":\\\"0x4a9\\\",\\\"Pid\\\":\\\"1a2b\\\",\\\"HostName\\\":\\\"h\\\"}}\"}],"
           "\"GET api/scanner/status\":[{\"status\":200,\"body\":\"{\\\"Status\\\":{\\\"SerialNum\\\":\\\"Q7\\\"}}\"}]}");
  // The test hook's request is sent first, with its default time-out.
  testsupport::WriteFileText(m_dir / "hook.json", "{\"method\":\"GET\",\"uri\":\"api/scanner/status\"}");
  testsupport::ScopedEnv hook("VSQ_USBHTTPTEST", (m_dir / "hook.json").c_str());
  RunExchange();
  EXPECT_EQ(2u, RequestsOf("GET", "api/scanner/status").size());
  EXPECT_TRUE(Logged("event>>> req <GET> <http://" + m_web.Address() + "/api/scanner/status> <5000>"));
  ASSERT_TRUE(InquiryWritten());
  std::string status = Python(Test() + "/test.inquiry",
                              "s=json.loads(t)['SystemStatus'];print(s['Vid'],s['Pid'],s['SerialNum'],s['HostName'],"
                              "s['ETH0_CARRIER_DETECTED'],t.endswith('}'))");
  EXPECT_EQ("0x04A9 0x1A2B Q7 h 1 True\n", status);
}

// Registration rules that need no setup wizard.
TEST_F(UsbHttpTest, RegistrationWithoutAButtonFileSendsNothing) {
  StartWeb();
  WriteScannerList();
  NewChannel();
  m_channel->MonitorUserChanged("true", "5", "ann");
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  ASSERT_TRUE(Eventually([&] { return Logged("event>>> COsUsbHttp::PostApiScannerEvent: button file has gone AWOL"); }));
  m_channel->MonitorStop(true);
  EXPECT_TRUE(RequestsOf("POST", "api/scanner/event").empty());
  EXPECT_TRUE(RequestsOf("GET", "api/scanner/event").empty()) << "no long poll without a registration";
}

TEST_F(UsbHttpTest, DisplayStringsAndImagesOfTheRegistration) {
  std::string program = WriteButtonProgram(m_dir, "scan", m_dir / "marker");
  auto body = [&](const std::string& a_display) {
    NewChannel();
    m_channel->ParseButtons(("<ocpbuttons><displaystring>" + a_display + "</displaystring><button><buttonnumber>1"
                             "</buttonnumber><text>a b</text><program>" + program + "</program></button>"
                             "<button><buttonnumber>10</buttonnumber><program>" + program +
                             "</program></button></ocpbuttons>")
                                .c_str());
    return std::string(m_channel->DisplayImage()) + "|" + OsUsbHttpUriEncode(m_channel->DisplayString()) + "|" +
           m_channel->OcpJson();
  };
  EXPECT_EQ("@@@DISPLAYIMAGE@@@|a%20b|\"EventButtons\":[{\"ButtonNumber\":\"1\",\"Text\":\"a%20b\",\"PaperSource\":"
            "\"\",\"OcpGraphicLocation\":\"\",\"Image\":\"\"}]",
            body("a b"))
      << "button 10 is above the highest number";
  EXPECT_EQ("@@@DISPLAYIMAGE@@@||", body(std::string(86, 'x')).substr(0, 20));
}

}  // namespace

namespace {

// A network scanner listed before its IPv4 address was announced (over
// IPv6 first) has no address in its PnP list: the channel looks its mDNS
// name up at each connect, and reaches the scanner once the service's
// net.list knows the address.
TEST_F(UsbHttpTest, AScannerListedWithoutItsAddressIsReachedOnceTheAddressIsKnown) {
  StartWeb();
  OsUsbFind record = testsupport::ConnectedScanner(OS_USBWIRE_ETHER, "N1");
  record.szIpv4[0] = 0;
  strcpy(record.szMdnsName, "Scan01._scanner._tcp.local");
  auto write = [](const std::string& a_path, OsUsbFind a_record) {
    COsDeviceList list;
    list.LinkCreate(&a_record);
    char* text = COsDeviceList::CreateDeviceList(&list, false, nullptr, nullptr, 0, nullptr, false, false, nullptr,
                                                 false, false);
    testsupport::WriteFileText(a_path, text ? text : "");
    OsMemFree(text);
  };
  write(Test() + "/pnp.list", record);
  uint32_t mask = g_u32OsMonitorWireMask.exchange(g_u32OsMonitorWireMask | COsMonitor::kMaskMdns);
  NewChannel();
  m_channel->MonitorUserChanged("true", "5", "ann");
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  ASSERT_TRUE(Eventually([&] { return Logged("api/scanner/event"); })) << "the channel never tried";
  EXPECT_TRUE(Requests().empty());
  // The IPv4 line arrives: the service's net.list has the address now.
  strcpy(record.szIpv4, m_web.Address().c_str());
  write(CommonLists() + "/net.list", record);
  bool reached = Eventually([&] { return !RequestsOf("DELETE", "api/scanner/event").empty(); });
  m_channel->MonitorStop(true);
  g_u32OsMonitorWireMask = mask;
  EXPECT_TRUE(reached) << "the channel kept a base URL without a host";
}

TEST_F(UsbHttpTest, AShortPnpListIsNoScannerYet) {
  StartWeb();
  testsupport::WriteFileText(Test() + "/pnp.list", std::string(31, ' '));
  NewChannel();
  ASSERT_TRUE(m_channel->MonitorStart(nullptr)) << "the start does not wait for a scanner";
  m_channel->MonitorStop(true);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(UsbHttpTest, TheLongPollAsksTheScannerToHoldItFiveSecondsLess) {
  Cfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTGETEVENT, "35000");
  testsupport::WriteFileText(Test() + "/test.buttons", "<ocpbuttons></ocpbuttons>");
  testsupport::WriteFileText(Events() + "/1.json", "{\"EventSeqNum\":\"5\"}");
  testsupport::WriteFileText(Events() + "/2.json", "{\"EventSeqNum\":\"6\"}");
  StartWeb();
  WriteScannerList();
  NewChannel();
  m_channel->MonitorUserChanged("true", "5", "ann");
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  ASSERT_TRUE(Eventually([&] { return RequestsOf("GET", "api/scanner/event").size() >= 2; }));
  // The next poll is held by the scanner: the stop waits for it to end.
  testsupport::WriteFileText(Events() + "/3.json", "{\"EventSeqNum\":\"7\"}");
  m_channel->MonitorStop(true);
  std::string first = RequestsOf("GET", "api/scanner/event").at(0);
  EXPECT_NE(std::string::npos, first.find("Timeout=30&LP")) << first;
  EXPECT_TRUE(Logged("Timeout=30&LP> <30000>"));
}

// A scanner with a USB host connection: the service rebuilds the model's
// filter file from its status, and leaves it alone when nothing changed.
TEST_F(UsbHttpTest, TheFilterFileFollowsTheScannersStatus) {
  ASSERT_TRUE(InstallModel("model1", ModelKind::kNetwork));
  WriteFilter("model1.filter", UsbFilter("model1"));
  StartWeb("{\"GET api/config/settings\":[{\"status\":200,\"body\":\"{\\\"SystemStatus\\\":{\\\"Vid\\\":\\\"0x40\\\","
           "\\\"Pid\\\":\\\"0x301\\\",\\\"SerialNum\\\":\\\"F1\\\",\\\"HostName\\\":\\\"scanf\\\","
           "\\\"USB_HOST_CONNECTED\\\":\\\"1\\\",\\\"ETH0_IP_ADDRESS\\\":\\\"10.0.0.5\\\"}}\"}]}");
  WriteScannerList();
  std::string filter = Filters() + "/model1.filter";
  // The log may reach its file late: each exchange is waited for by the
  // number of its end lines, never by clearing the log.
  auto ends = [&] {
    std::string log = LogText();
    size_t count = 0;
    for (size_t at = 0; (at = log.find("event>>> GetApiConfigSettings exit", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  auto exchange = [&](size_t a_number) {
    NewChannel();
    ASSERT_TRUE(m_channel->MonitorStart(nullptr));
    ASSERT_TRUE(Eventually([&] { return ends() >= a_number; }));
    m_channel->MonitorStop(false);
    m_channel.reset();
  };
  exchange(1);
  EXPECT_TRUE(Logged("event>>> GetApiConfigSettings exit...OS_STS_UPDATE"));
  std::string rebuilt = testsupport::ReadFileText(filter);
  EXPECT_TRUE(PassesXmllint(rebuilt, m_dir.path())) << rebuilt;
  EXPECT_NE(std::string::npos, rebuilt.find("scanf._scanner._tcp.local")) << rebuilt;
  struct stat before;
  ASSERT_EQ(0, stat(filter.c_str(), &before));
  // The status file now holds the same scanner: nothing to rebuild.
  remove((Test() + "/test.inquiry").c_str());
  exchange(2);
  EXPECT_TRUE(Logged("event>>> No change to the filter data")) << "the same text is not written again";
  struct stat after;
  ASSERT_EQ(0, stat(filter.c_str(), &after));
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(rebuilt, testsupport::ReadFileText(filter));
}

}  // namespace

namespace {

// Registration while the setup wizard pairs this computer with the scanner:
// the wizard stand-in and its name live in the test's own process namespace.
TEST_F(UsbHttpTest, PairingRegistrationsReportTheirStatusToTheWizard) {
  RUN_IN_OWN_PROCESS_NAMESPACE();
  testsupport::NamedProcess wizard("/opt/x/set_up_wizard.exe");
  ASSERT_TRUE(COsUsb::IsInstallerRunning(1, nullptr));
  const std::string single =
      "{\"GET api/config/settings\":[{\"status\":200,\"body\":\"{\\\"SystemStatus\\\":{\\\"UserMode\\\":"
      "\\\"SINGLE\\\"}}\"}]";
  StartWeb(single + "}");
  WriteScannerList();
  struct Case {
    std::string script;
    const char* status;
  } cases[] = {
      // No button file and a scanner that is not shared: an empty panel is
      // registered with the pairing id, and that counts as success.
      {single + "}", "success"},
      // The scanner belongs to another computer.
      {single + ",\"DELETE api/scanner/event\":[{\"status\":403}]}", "notowner"},
  };
  for (const Case& c : cases) {
    testsupport::WriteFileText(Script(), c.script);
    testsupport::WriteFileText(m_logPath, "");
    remove(WebLog().c_str());
    remove((Filters() + "/model1.pistatus").c_str());
    testsupport::WriteFileText(Filters() + "/model1.pifilterset", "");
    testsupport::WriteFileText(Filters() + "/model1.pi", "P1 127.0.0.1");
    NewChannel();
    m_channel->MonitorUserChanged("true", "5", "ann");
    ASSERT_TRUE(m_channel->MonitorStart(nullptr));
    // The channel creates the file before it writes its word: wait for the word.
    ASSERT_TRUE(Eventually([&] {
      return testsupport::FileExists(Filters() + "/model1.pistatus") &&
             !testsupport::ReadFileText(Filters() + "/model1.pistatus").empty();
    })) << c.script;
    m_channel->MonitorStop(true);
    m_channel.reset();
    EXPECT_EQ(c.status, testsupport::ReadFileText(Filters() + "/model1.pistatus")) << c.script;
  }
  // The first case's registration: the second form with the pairing id.
  testsupport::WriteFileText(Script(), single + ",\"POST api/scanner/event\":[{\"status\":200,\"body\":\"{}\"}]}");
  remove(WebLog().c_str());
  remove((Filters() + "/model1.pistatus").c_str());
  testsupport::WriteFileText(Filters() + "/model1.pi", "P1 127.0.0.1");
  NewChannel();
  m_channel->MonitorUserChanged("true", "5", "ann");
  ASSERT_TRUE(m_channel->MonitorStart(nullptr));
  ASSERT_TRUE(Eventually([&] { return !RequestsOf("POST", "api/scanner/event").empty(); }));
  m_channel->MonitorStop(true);
  std::string post = m_dir / "post.json";
  testsupport::WriteFileText(post, RequestsOf("POST", "api/scanner/event").at(0));
  EXPECT_EQ("['EventType', 'PairingId', 'PCID', 'EventSeqNum', 'DisplayString', 'SecurityPin', 'JobInfoId', "
            "'DisplayImage'] P1 127.0.0.1 0 \n",
            Python(post, "b=json.loads(json.loads(t)['body']);print(list(b),b['PairingId'],b['JobInfoId'],"
                         "b['DisplayImage'])"));
}


// The wizard has begun a handshake but not written the pairing id yet: the
// registration waits for the id, or for the wizard to end.  The wizard
// stand-in and its name live in the test's own process namespace.
TEST_F(UsbHttpTest, ARegistrationWaitsForThePairingIdWhileTheWizardRuns) {
  RUN_IN_OWN_PROCESS_NAMESPACE();
  testsupport::WriteFileText(Test() + "/test.buttons", "<ocpbuttons></ocpbuttons>");
  StartWeb();
  WriteScannerList();
  const std::string filterSet = Filters() + "/model1.pifilterset", status = Filters() + "/model1.pistatus";
  for (bool wizardEnds : {false, true}) {
    auto wizard = std::make_unique<testsupport::NamedProcess>("/opt/x/set_up_wizard.exe");
    ASSERT_TRUE(COsUsb::IsInstallerRunning(1, nullptr));
    remove(WebLog().c_str());
    remove(status.c_str());
    testsupport::WriteFileText(filterSet, "");
    NewChannel();
    m_channel->MonitorUserChanged("true", "5", "ann");
    ASSERT_TRUE(m_channel->MonitorStart(nullptr));
    // The release goes first; the registration then waits.
    ASSERT_TRUE(Eventually([&] { return !RequestsOf("DELETE", "api/scanner/event").empty(); }));
    EXPECT_TRUE(RequestsOf("POST", "api/scanner/event").empty());
    if (wizardEnds)
      wizard.reset();
    else
      testsupport::WriteFileText(Filters() + "/model1.pi", "P7");
    ASSERT_TRUE(Eventually([&] { return !RequestsOf("POST", "api/scanner/event").empty(); }));
    if (!wizardEnds) {
      ASSERT_TRUE(Eventually([&] {
        return testsupport::FileExists(status) && !testsupport::ReadFileText(status).empty();
      }));
    }
    m_channel->MonitorStop(true);
    m_channel.reset();
    std::string post = m_dir / "post.json";
    testsupport::WriteFileText(post, RequestsOf("POST", "api/scanner/event").at(0));
    EXPECT_EQ(wizardEnds ? "None\n" : "P7\n",
              Python(post, "print(json.loads(json.loads(t)['body']).get('PairingId'))"));
    // The wizard's marker stays for its handshake; a wizard that ended
    // leaves none behind, and hears no status.
    EXPECT_EQ(!wizardEnds, testsupport::FileExists(filterSet));
    EXPECT_EQ(wizardEnds ? "" : "success",
              testsupport::FileExists(status) ? testsupport::ReadFileText(status) : std::string());
    remove((Filters() + "/model1.pi").c_str());
  }
}

}  // namespace
