// The library's public face: only the named exports and the XML handlers
// found by name are visible.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/support.h"

TEST(Exports, OnlyTheNamedEntryPointsAreVisible) {
  std::string out;
  ASSERT_EQ(0, testsupport::RunProgram({"nm", "-D", "--defined-only", DRV_LIBRARY_PATH}, &out));
  std::set<std::string> found, packageOperations, deviceAccess, eventChannel;
  std::istringstream lines(out);
  std::string addr, kind, name;
  size_t openLoaderEntries = 0;
  while (lines >> addr >> kind >> name) {
    // XML element handlers are looked up by their mangled names at run time.
    if (name.find("EP13OsXmlCallback") != std::string::npos) {
      openLoaderEntries += name.find("16COsUsbOpenLoader") != std::string::npos;
      continue;
    }
    // The package builder is a class interface for programs that load us.
    if (name.rfind("_ZN8CPackage", 0) == 0) {
      packageOperations.insert(name);
      continue;
    }
    // The device-access operations device code loaded at run time calls.
    if (name.rfind("_ZN6COsUsb", 0) == 0) {
      deviceAccess.insert(name);
      continue;
    }
    // The scanner event channel's operations, for the scanner service.
    if (name.rfind("_ZN10COsUsbHttp", 0) == 0) {
      eventChannel.insert(name);
      continue;
    }
    // Sanitizer bookkeeping symbols of the test build.
    if (name.rfind("__odr_asan", 0) == 0 || name.rfind("__asan", 0) == 0) continue;
    found.insert(name);
  }
  const std::set<std::string> expected = {"OsServicesStart", "OsServicesStop", "OsServicesSetArguments",
                                          "OsServicesProcessInterfaceOpen", "g_szOsXml",
                                          "DbcEntry", "DriverEntry", "DataEntry", "DeviceEvent",
                                          "LogCollector", "MagicLocalCfgFunction_NotUnique"};
  for (const auto& e : expected) EXPECT_TRUE(found.count(e)) << e << " is not exported";
  for (const auto& f : found) EXPECT_TRUE(expected.count(f)) << f << " should not be exported";
  EXPECT_TRUE(packageOperations.count("_ZN8CPackage4PackEv"));
  for (const char* op : {"_ZN6COsUsb4LockEi", "_ZN6COsUsb6UnlockEv", "_ZN6COsUsb5CloseEbPKcl",
                         "_ZN6COsUsb11OpenAndLockEP9OsUsbOpenb", "_ZN6COsUsb13LoadOsUsbOpenEPKcP9OsUsbOpen",
                         "_ZN6COsUsb21DiscoverStaticipModelEPKcS1_S1_S1_Pcm"})
    EXPECT_TRUE(deviceAccess.count(op)) << op << " is not exported";
  EXPECT_TRUE(deviceAccess.count("_ZN6COsUsb18FindFirstConnectedEP9OsUsbFindPKc"));
  for (const char* op : {"_ZN10COsUsbHttpC1EjPKcPF6EOSSTSPvEbPcm", "_ZN10COsUsbHttpD1Ev",
                         "_ZN10COsUsbHttp12MonitorStartEPKc", "_ZN10COsUsbHttp11MonitorStopEb",
                         "_ZN10COsUsbHttp18MonitorUserChangedEPKcS1_S1_"})
    EXPECT_TRUE(eventChannel.count(op)) << op << " is not exported";
  // The open-description loader's eleven handlers.
  EXPECT_EQ(11u, openLoaderEntries);
}
