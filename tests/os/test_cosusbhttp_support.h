// The event channel's world: a network scanner's web API stand-in on
// loopback reached over plain HTTP, the channel's test folder with its PnP
// list and button file, and readers of the stand-in's request log.
#ifndef TEST_COSUSBHTTP_SUPPORT_H
#define TEST_COSUSBHTTP_SUPPORT_H

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosmem.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbhttp_impl.h"
#include "sim/scannerweb/scannerweb_launch.h"
#include "tests/os/test_cosmonitorcache_support.h"

class UsbHttpTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    mkdir(Test().c_str(), 0755);
    mkdir(Events().c_str(), 0755);
    // Plain HTTP to the stand-in: the installation's const.ini asks for no TLS.
    mkdir((System() + "/common").c_str(), 0755);
    testsupport::WriteFileText(System() + "/common/const.ini", "[main]\ntlssecuritylevel=0\n");
    // Short waits: a one-second hold of the long poll, no settling.
    Cfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTGETEVENT, "6000");
    Cfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTSETTLING, "0");
    Cfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTWAITING, "200");
    Cfg(OS_CFGTAG_FORCE_HTTPEVENTTIMEOUTPOSTCOOLDOWN, "200");
  }
  void TearDown() override {
    m_channel.reset();
    m_web.Stop();
    CacheTest::TearDown();
  }

  std::string Test() const { return m_dir / "t"; }
  std::string Events() const { return m_dir / "events"; }
  std::string WebLog() const { return m_dir / "web.log"; }
  std::string Script() const { return m_dir / "script.json"; }

  // The stand-in with the given script (a JSON object text; empty for the
  // default answers).
  void StartWeb(const std::string& a_script = "") {
    if (!a_script.empty()) testsupport::WriteFileText(Script(), a_script);
    ASSERT_TRUE(m_web.Start(a_script.empty() ? "" : Script(), WebLog(), Events()));
  }

  // The channel's PnP list: one network scanner at the stand-in's address.
  void WriteScannerList() {
    OsUsbFind record = testsupport::ConnectedScanner(OS_USBWIRE_ETHER, "N1");
    strcpy(record.szIpv4, m_web.Address().c_str());
    COsDeviceList list;
    list.LinkCreate(&record);
    char* text = COsDeviceList::CreateDeviceList(&list, false, nullptr, nullptr, 0, nullptr, false, false, nullptr,
                                                 false, false);
    testsupport::WriteFileText(Test() + "/pnp.list", text ? text : "");
    OsMemFree(text);
  }

  void NewChannel(unsigned int a_uMaxButtons = 9) {
    m_channel.reset(new COsUsbHttp(a_uMaxButtons, Test().c_str(), nullptr, true, nullptr, 0));
  }

  // The stand-in's request log, one JSON line per request.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    if (!testsupport::FileExists(WebLog())) return lines;
    std::string text = testsupport::ReadFileText(WebLog());
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }
  std::vector<std::string> RequestsOf(const std::string& a_method, const std::string& a_path) const {
    std::vector<std::string> found;
    std::string key = "\"method\": \"" + a_method + "\", \"path\": \"" + a_path + "\"";
    for (const std::string& line : Requests())
      if (line.find(key) != std::string::npos) found.push_back(line);
    return found;
  }

  // When the stand-in saw a request (monotonic seconds).
  static double ArrivedAt(const std::string& a_line) {
    size_t at = a_line.find("\"at\": ");
    return at == std::string::npos ? 0.0 : strtod(a_line.c_str() + at + 6, nullptr);
  }

  // A Python expression's printed value over one file's text (bound to t).
  std::string Python(const std::string& a_file, const std::string& a_code) const {
    std::string output;
    testsupport::RunProgram({"python3", "-c", "import sys,json,base64,struct;t=open(sys.argv[1]).read();" + a_code,
                             a_file},
                            &output);
    return output;
  }

  ScannerWebProcess m_web;
  std::unique_ptr<COsUsbHttp> m_channel;
};

#endif
