// What the model configuration tests share: a fixture with a log, tracked
// memory and a configuration store in a private folder, and a DBCONFIG text
// of the tests' own in the resource's shape.
#ifndef TEST_CDBCONFIG_SUPPORT_H
#define TEST_CDBCONFIG_SUPPORT_H

#include <memory>
#include <string>

#include "db/db_cdbconfig.h"
#include "tests/support/platform_test.h"

namespace cfgtest {

const char kDbConfig[] =
    "<dbconfig>\n"
    "<common>\n"
    "\t<reportinquiry>\n"
    "\t\t<enum><id>componenttab</id><value>level1</value></enum>\n"
    "\t\t<enum><id>eolmode</id><value>eolmode1</value></enum>\n"
    "\t\t<range><id>zoomtofitwidth</id><rangemax>21300</rangemax></range>\n"
    "\t\t<supported><id>documentmediatypeperside</id><id>imagetest</id></supported>\n"
    "\t</reportinquiry>\n"
    "</common>\n"
    "<sorna3>\n"
    "\t<reportinquiry>\n"
    "\t\t<string><id>modelnamedialog</id><value>VELMORA A3 Size Flatbed Accessory</value></string>\n"
    "\t\t<supported><id>zibroimageformatbw</id></supported>\n"
    "\t</reportinquiry>\n"
    "</sorna3>\n"
    "<a_b_c>\n"
    "\t<reportinquiry>\n"
    "\t\t<enum><id>imageformat</id><value>bw</value></enum>\n"
    "\t\t<range><id>zoomtofitwidth</id><rangemax>100</rangemax></range>\n"
    "\t\t<string><id>modelnamedialog</id><value>from resource</value></string>\n"
    "\t</reportinquiry>\n"
    "</a_b_c>\n"
    "</dbconfig>\n";

class ConfigTest : public testsupport::PlatformTest {
 protected:
  ConfigTest() : PlatformTest({"cfgtest", "cfg.log", 0, nullptr, true, true}) {}
  void TearDown() override {
    m_config.reset();
    PlatformTest::TearDown();
  }
  CDbConfig* Make(const char* a_szDbConfig = kDbConfig) {
    m_config = std::make_unique<CDbConfig>(nullptr, a_szDbConfig);
    return m_config.get();
  }
  // The values of one list in table order.
  std::string Walk(const char* a_szId, EDBCONFIGTARGET a_etarget) {
    std::string out;
    for (const char* value = m_config->EnumGetFirst(a_szId, a_etarget); value;
         value = m_config->EnumGetNext(a_szId, value, a_etarget))
      out += std::string(out.empty() ? "" : ",") + value;
    return out;
  }
  std::unique_ptr<CDbConfig> m_config;
};

}  // namespace cfgtest

#endif
