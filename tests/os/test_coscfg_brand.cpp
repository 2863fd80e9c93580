// Brand record, version text, TLS level, the optional osrunner report and
// permission bits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"
#include "tests/os/test_coscfg_support.h"
#include "tests/support/support.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// Checks the values a configuration derives from small inputs: brand text, an INI text, an access
// code and the version tags. The first tests work on a bare COsCfgImpl from NewBody and read the
// results through Get or straight from its fields, while the indenting, TLS and access tests call
// static functions. The last two need a started configuration, so StartConfiguration has to run
// before m_pcfg is used.
std::unique_ptr<COsCfgImpl> NewBody() { return std::make_unique<COsCfgImpl>("drv", OS_CFG_ENTITY_DRIVER); }

}  // namespace

TEST(CosCfgBrand, FieldsAndServiceNameFromTheBrandText) {
  auto body = NewBody();
  body->ApplyBrand("<brand>\n<master>x</master>\n<companyname>Acme, Inc.</companyname>\n"
                   "<companynameshort><![CDATA[VELMORA]]></companynameshort>\n<copyright>(c) Acme</copyright>\n"
                   "<urlsupportmodel>https://acme.example/%s</urlsupportmodel>\n<productname></productname>\n</brand>");
  EXPECT_STREQ("Acme, Inc.", body->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME));
  // Built from the company name: "Acme, Inc." loses its capitals, comma, blank and full stop and
  // gets "scanner" appended. Without a company name only "scanner" remains, as the second body
  // shows.
  EXPECT_STREQ("acmeincscanner", body->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_SERVICENAME));
  // The brand text has no such element, so this is the value the body supplies by itself.
  EXPECT_STREQ("Orbis Capture", body->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_PRODUCTFAMILY));
  EXPECT_STREQ("VELMORA", body->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAMESHORT));
  EXPECT_STREQ("velmora", body->m_szRootDirectory) << "the company folder is lower case for velmora";
  EXPECT_STREQ("https://acme.example/%s", body->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_URLSUPPORTMODEL));
  EXPECT_STREQ("", body->m_szProductName) << "an empty element leaves the field";
  // Both sides are character pointers, so this compares addresses and not text: Get hands out the
  // field itself, and a later change to the field shows through the tag.
  EXPECT_EQ(body->m_szCopyright, body->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COPYRIGHT)) << "the tag points at the field";

  auto other = NewBody();
  other->ApplyBrand("<brand><companynameshort>Acme</companynameshort></brand>");
  EXPECT_STREQ("Acme", other->m_szRootDirectory);
  EXPECT_STREQ("scanner", other->m_szServiceName);
}

TEST(CosCfgBrand, CompanyFromTheEnvironmentOrNoBrandAtAll) {
  {
    ScopedEnv company("VSQ_COMPANYNAMESHORT", "acme");
    auto body = NewBody();
    body->GetBrand();
    // The one variable fills the long name, the short name and the root folder. No service name is
    // derived on this path, unlike with ApplyBrand.
    EXPECT_STREQ("acme", body->m_szCompanyName);
    EXPECT_STREQ("acme", body->m_szCompanyNameShort);
    EXPECT_STREQ("acme", body->m_szRootDirectory);
    EXPECT_STREQ("", body->m_szServiceName);
  }
  ScopedEnv company("VSQ_COMPANYNAMESHORT", nullptr);
  auto body = NewBody();
  body->GetBrand();  // no BRAND resource in this build
  // With neither a variable nor a brand, the root folder still gets a name while the company
  // fields stay empty.
  EXPECT_STREQ("velmora", body->m_szRootDirectory);
  EXPECT_STREQ("", body->m_szCompanyName);
  EXPECT_STREQ("", body->m_szBrand);
}

TEST(CosCfgBrand, BrandXmlIndentedLineByLine) {
  const char* brand = "<brand>\r\n<companyname>A</companyname>\r\n\r\n</brand>";
  char out[256];
  // Carriage returns and the blank line are dropped, and the last line gains the line end it
  // lacked. Depth 2 gives two tabs, whereas depth 6 below gives two blanks and four tabs.
  COsCfgImpl::IndentLines(brand, 2, out, sizeof out);
  EXPECT_STREQ("\t\t<brand>\n\t\t<companyname>A</companyname>\n\t\t</brand>\n", out);
  COsCfgImpl::IndentLines(brand, 6, out, sizeof out);
  EXPECT_STREQ("  \t\t\t\t<brand>\n  \t\t\t\t<companyname>A</companyname>\n  \t\t\t\t</brand>\n", out);
}

TEST(CosCfgBrand, TlsLevelFromTheSharedConstIni) {
  // The key counts under any of the section names used here and in either case, but not before the
  // first section header: that case, like a missing key or an empty text, gives the default 1.
  struct {
    const char* text;
    int level;
  } cases[] = {{"[dsIdentity]\nTLSSecurityLevel=0\n", 0}, {"TLSSecurityLevel=0\n[dsIdentity]\n", 1},
               {"[a]\r\ntlssecuritylevel=2\r\n", 2},        {"[a]\nother=1\n", 1},
               {"", 1}};
  for (const auto& c : cases) EXPECT_EQ(c.level, COsCfgImpl::TlsSecurityLevelFromText(c.text)) << c.text;
}

TEST(CosCfgBrand, SetAccessChangesOnlyOwnerAndGroupBits) {
  TempDir dir;
  std::string file = dir / "f";
  testsupport::WriteFileText(file, "x");
  // The code replaces the owner and group digits and leaves the last digit alone. Code 2 turns
  // 0644 into 0224, code 3 gives 6 for both, and code 4 gives 7 to the owner and 5 to the group.
  // The unknown code 7 fails and must leave the mode as it was.
  struct {
    mode_t before;
    int access;
    mode_t after;
    EOSSTS sts;
  } cases[] = {{0644, 2, 0224, OS_STS_SUCCESS},  // rw-r--r-- gives -w--w-r--
               {0664, 1, 0444, OS_STS_SUCCESS},
               {0600, 3, 0660, OS_STS_SUCCESS},
               {0644, 4, 0754, OS_STS_SUCCESS},
               {0640, 7, 0640, OS_STS_FAIL}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, chmod(file.c_str(), c.before));
    EXPECT_EQ(c.sts, COsCfg::SetAccess(file.c_str(), (EOSFILEACCESS)c.access));
    struct stat st;
    ASSERT_EQ(0, stat(file.c_str(), &st));
    EXPECT_EQ(c.after, st.st_mode & 07777) << std::oct << c.before << " " << c.access;
  }
  EXPECT_EQ(OS_STS_FAIL, COsCfg::SetAccess((dir / "missing").c_str(), (EOSFILEACCESS)1));
}

// With a configuration rooted in a private folder.
using CosCfgBrandHandle = coscfgtest::PrivateConfiguration;

TEST_F(CosCfgBrandHandle, VersionFromTheConfigurationWithoutAVersionResource) {
  // The parts are given with leading zeros, which the text drops; the build number 00 is left out,
  // hence 9.1.2.
  StartConfiguration({"09", "01", "02", "00", "02", "05", "2019"});
  EXPECT_STREQ("9.1.2", m_pcfg->GetVersion());
  // The build number is read with its 0x prefix as hexadecimal, so 0x10 appears as 16.
  m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_BUILDNUM, "0x10");
  EXPECT_STREQ("9.1.2.16", m_pcfg->GetVersion());
  // A patch of "0" and an empty build number are both left out, which shortens the text to 9.1.
  m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_PATCHNUM, "0");
  m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_BUILDNUM, "");
  EXPECT_STREQ("9.1", m_pcfg->GetVersion());
}

TEST_F(CosCfgBrandHandle, WithoutOsrunnerTheReportIsTheCannedSuccess) {
  StartConfiguration({"09", "00", "00", "00", "02", "05", "2019"});
  std::string driver = m_dir / "libdrv.so";
  m_pcfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, driver.c_str());
  const char* report = m_pcfg->OsrunnerGetReportFunctions();
  ASSERT_NE(nullptr, report);
  EXPECT_STREQ(COsXmlTask::ReportStatusSuccess(), report);
  // This compares pointers: the second call must return the very text of the first, not an equal
  // copy.
  EXPECT_EQ(report, m_pcfg->OsrunnerGetReportFunctions()) << "made once";
  EXPECT_STREQ("", m_pcfg->GetBrandXml(0));
}
