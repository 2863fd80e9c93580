// System information: the kernel and distribution texts, which getter
// answers which item, and the processor index rule.
#include <gtest/gtest.h>

#include <cpuid.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "tests/support/support.h"

// The release is read as up to four dot-separated numbers, each printed as two digits, with 00 for
// those not given. So 6.8.12 becomes 06 08 12 00. Reading ends at the dash in 5.15.0-91-generic,
// so the 91 does not become a fourth part, and the fifth part of 10.2.3.4.5 is dropped.
TEST(CosCfgSysInfo, KernelReleaseAsEightDigits) {
  struct {
    const char *release, *text;
  } cases[] = {{"5.15.0-91-generic", "05150000"}, {"6.8.12", "06081200"}, {"4", "04000000"},
               {"", "00000000"}, {"10.2.3.4.5", "10020304"}};
  for (const auto& c : cases) {
    char text[64];
    COsCfgImpl::KernelVersionText(c.release, text, sizeof text);
    EXPECT_STREQ(c.text, text) << c.release;
  }
}

// The name is the distribution followed by major and minor version, two digits each: 9.2 gives
// redhat0902 and a bare 38 gives fedora3800. The lsb rows show that keys match in either case and
// that a carriage return does no harm. For SUSE the VERSION line decides, since the first line
// alone would give 1100 and not 1104.
TEST(CosCfgSysInfo, DistributionFromItsReleaseFile) {
  struct {
    const char *file, *text, *name;
    uint32_t code;
  } cases[] = {
      {"/etc/lsb-release", "DISTRIB_ID=Ubuntu\nDISTRIB_RELEASE=20.04\n", "ubuntu2004", OS_CFGDISTRIBUTION_UBUNTU},
      {"/etc/lsb-release", "DISTRIB_ID=Ubuntu\r\ndistrib_release=22.04\r\n", "ubuntu2204", OS_CFGDISTRIBUTION_UBUNTU},
      {"/etc/lsb-release", "DISTRIB_ID=Other\nDISTRIB_RELEASE=20.04\n", "LINUX", OS_CFGDISTRIBUTION_OTHER},
      {"/etc/fedora-release", "Fedora release 38 (Thirty Eight)\n", "fedora3800", OS_CFGDISTRIBUTION_FEDORA},
      {"/etc/redhat-release", "Red Hat Enterprise Linux release 9.2 (Plow)", "redhat0902", OS_CFGDISTRIBUTION_REDHAT},
      {"/etc/SuSE-release", "SUSE Linux 11\nVERSION = 11.4\nPATCHLEVEL = 1\n", "suse1104", OS_CFGDISTRIBUTION_SUSE},
      {"/etc/mandrake-release", "release 10.1 (Official)\n", "mandrake1001", OS_CFGDISTRIBUTION_MANDRAKE},
      {"/etc/debian-release", "12", "LINUX", OS_CFGDISTRIBUTION_DEBIAN},
      {"/etc/gentoo-release", "Gentoo Base System release 2.14", "LINUX", OS_CFGDISTRIBUTION_GENTOO},
  };
  for (const auto& c : cases) {
    // The buffer starts as LINUX because the Debian, Gentoo and unknown lsb rows expect that text
    // after the call, even where the returned code does name the distribution.
    char name[64] = "LINUX";
    EXPECT_EQ(c.code, COsCfgImpl::DistributionFromRelease(c.file, c.text, name, sizeof name)) << c.file;
    EXPECT_STREQ(c.name, name) << c.file << " " << c.text;
  }
}

// A log in a private folder, to see the lines of refused requests.
class CosCfgSysInfoLog : public ::testing::Test {
 protected:
  testsupport::TempDir m_dir;
  void SetUp() override {
    COsCfgImpl::ClearSystemInfo();
    // The getters' refusals are checked through this file, so the log must be in place before a
    // test makes its first request.
    g_poslog = new COsLog("sysinfo", (m_dir / "log.txt").c_str(), 0, nullptr);
  }
  void TearDown() override {
    delete g_poslog;
    // The pointer is global and outlives the fixture, so it must not keep the address of the
    // deleted log.
    g_poslog = nullptr;
    COsCfgImpl::ClearSystemInfo();
  }
  // The file is read afresh on each call and holds the lines of all requests made so far in the
  // test, so a line found may come from an earlier request.
  std::string Log() { return testsupport::ReadFileText(m_dir / "log.txt"); }
};

TEST_F(CosCfgSysInfoLog, EachGetterAnswersItsOwnItems) {
  unsigned int eax, ebx, ecx, edx;
  // CPUID leaf 1 is read directly to get expected values that do not depend on the code under
  // test: ECX bit 9 is SSSE3, EDX bit 26 is SSE2 and ECX bit 31 is set under a hypervisor.
  ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
  const bool ssse3 = (ecx >> 9) & 1;
  EXPECT_EQ(0, COsCfg::InfoGetLong(OS_CFGINFO_CPU_IS_SSSE3, 0, true));
  // The number after the dots is the item's own value, so renumbering the OS_CFGINFO items breaks
  // this text and the two like it below.
  EXPECT_NE(std::string::npos, Log().find("COsCfg::InfoGetLong: Unsupported...24"));
  EXPECT_EQ(ssse3, COsCfg::InfoGetBool(OS_CFGINFO_CPU_IS_SSSE3, 0, true));
  EXPECT_EQ((unsigned long long)ssse3, COsCfg::InfoGetLongLong(OS_CFGINFO_CPU_IS_SSSE3, 0, true));
  EXPECT_EQ((bool)((edx >> 26) & 1), COsCfg::InfoGetBool(OS_CFGINFO_CPU_IS_SSE2, 0, false));

  // A refused request still returns something usable: the text (nodata) from the string getter,
  // zero from the numeric ones.
  EXPECT_STREQ("(nodata)", COsCfg::InfoGetString(OS_CFGINFO_MEM_TOTALPHYSICAL, 0, true));
  EXPECT_EQ(0ull, COsCfg::InfoGetLongLong(OS_CFGINFO_OS_NAMESTRING, 0, true));
  EXPECT_NE(std::string::npos, Log().find("COsCfg::InfoGetString: Unsupported...10"));
  EXPECT_NE(std::string::npos, Log().find("COsCfg::InfoGetLongLong: Unsupported...2"));

  EXPECT_STREQ("0", COsCfg::InfoGetString(OS_CFGINFO_OS_BUILDSTRING, 0, true));
  EXPECT_EQ(3, COsCfg::InfoGetLong(OS_CFGINFO_OS_PLATFORM, 0, true));
  EXPECT_EQ(0, COsCfg::InfoGetLong(OS_CFGINFO_OS_WINDOWS, 0, true));
  EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), COsCfg::NumberOfProcessors());
  const char* version = COsCfg::InfoGetString(OS_CFGINFO_OS_VERSIONSTRING, 0, true);
  EXPECT_EQ(8u, strlen(version));
  // atoi reads decimal despite a leading zero, so a version text of 05150000 must equal the number
  // 5150000.
  EXPECT_EQ(atoi(version), COsCfg::InfoGetLong(OS_CFGINFO_OS_KERNELVERSIONSTRING, 0, true));
  EXPECT_STREQ(COsCfg::InfoGetString(OS_CFGINFO_OS_NAMESTRING, 0, true),
               COsCfg::InfoGetString(OS_CFGINFO_OS_NAMERAWSTRING, 0, true));
  EXPECT_GT(COsCfg::InfoGetLongLong(OS_CFGINFO_MEM_TOTALPHYSICAL, 0, true), 0ull);
  // The comparison is unsigned, so a negative load would turn into a huge number and fail here
  // too.
  EXPECT_LE(COsCfg::InfoGetLongLong(OS_CFGINFO_MEM_LOAD, 0, true), 100ull);
  EXPECT_EQ(64, COsCfg::InfoGetLong(OS_CFGINFO_CPU_MACHINEBITS, 0, true));
  EXPECT_STREQ("/", COsCfg::InfoGetString(OS_CFGINFO_VOLUME_DEVICEID, 0, true));
  // The host name is expected without its domain, so no dot may remain.
  EXPECT_EQ(nullptr, strchr(COsCfg::InfoGetString(OS_CFGINFO_NETWORK_HOSTNAME, 0, true), '.'));
  // Without a hypervisor the hypervisor's vendor is empty.
  EXPECT_EQ((bool)((ecx >> 31) & 1), COsCfg::InfoGetString(OS_CFGINFO_CPU_HYPERVENDORSTRING, 0, true)[0] != 0);
}

// Valid indexes run from 0 to count - 1. The rule holds even for items that have nothing to do
// with a processor, such as the system name or the memory size, and a negative index is refused as
// well.
TEST_F(CosCfgSysInfoLog, AnIndexAtTheProcessorCountIsRefusedForEveryItem) {
  int count = COsCfg::NumberOfProcessors();
  EXPECT_STRNE("(nodata)", COsCfg::InfoGetString(OS_CFGINFO_CPU_VENDORSTRING, count - 1, true));
  EXPECT_STREQ("(nodata)", COsCfg::InfoGetString(OS_CFGINFO_OS_NAMESTRING, count, true));
  EXPECT_EQ(0, COsCfg::InfoGetLong(OS_CFGINFO_CPU_TOTAL, count, true));
  EXPECT_FALSE(COsCfg::InfoGetBool(OS_CFGINFO_CPU_IS_FPU, count, true));
  EXPECT_EQ(0ull, COsCfg::InfoGetLongLong(OS_CFGINFO_MEM_TOTALPHYSICAL, -1, true));
  std::string log = Log();
  // The string getter logs item, index and count: with 4 processors the line holds "2 4 >= 4". The
  // line of InfoGetBool has no item number, so there the index follows the dots directly.
  EXPECT_NE(std::string::npos,
            log.find("COsCfg::InfoGetString: Unsupported...2 " + std::to_string(count) + " >= " + std::to_string(count)));
  EXPECT_NE(std::string::npos, log.find("COsCfg::InfoGetBool: Unsupported..." + std::to_string(count) + " >= "));
  // The lines are counted before a refused request with the last argument false, which must return
  // the same zero but add nothing to the log.
  size_t lines = std::count(log.begin(), log.end(), '\n');
  EXPECT_EQ(0, COsCfg::InfoGetLong(OS_CFGINFO_CPU_TOTAL, count, false));
  std::string after = Log();
  EXPECT_EQ(lines, (size_t)std::count(after.begin(), after.end(), '\n')) << "no line without the log flag";
}
