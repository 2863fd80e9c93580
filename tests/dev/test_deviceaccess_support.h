// Scans whose pages come from a scanner reached through device access: the
// OpenUSB stand-in installed where device access loads it and held loaded
// by the test (another build's copy installed meanwhile by a test running
// beside this one cannot then take its place), its device table, and what
// the device-manager stand-in tells of its page source.
#ifndef TEST_DEVICEACCESS_SUPPORT_H
#define TEST_DEVICEACCESS_SUPPORT_H

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "tests/support/support.h"

namespace devtest {

// The built stand-in beside the driver, by its path below the driver's
// folder.
inline std::string BuiltBesideDriver(const std::string& a_relative) {
  std::string lib = DRV_LIBRARY_PATH;
  return lib.substr(0, lib.rfind('/')) + "/" + a_relative;
}

class OpenUsbStandin {
 public:
  ~OpenUsbStandin() {
    if (m_pvHandle) dlclose(m_pvHandle);
  }

  // Installed and held; false with the reason where it cannot be had here
  // (not root, a foreign library in the way, or another build's copy that
  // keeps coming back).
  bool Hold(std::string* a_pszReason) {
    if (geteuid() != 0) {
      *a_pszReason = "installing the OpenUSB stand-in in /usr/local/lib needs root";
      return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::string output;
      int rc = testsupport::RunProgram({"bash", std::string(DRV_SOURCE_DIR) + "/tools/install-openusb.sh",
                                        BuiltBesideDriver("sim/openusb/libopenusb.so")},
                                       &output);
      if (rc != 0) {
        *a_pszReason = "the OpenUSB stand-in could not be installed: " + output;
        return false;
      }
      m_pvHandle = dlopen("/usr/local/lib/libopenusb.so", RTLD_NOW);
      m_pfnPages = m_pvHandle ? reinterpret_cast<uint32_t (*)()>(dlsym(m_pvHandle, "openusb_sim_pages")) : nullptr;
      if (m_pfnPages) return true;
      if (m_pvHandle) dlclose(m_pvHandle);
      m_pvHandle = nullptr;
    }
    *a_pszReason = "another build's OpenUSB stand-in without page requests keeps being installed";
    return false;
  }

  // Page requests the stand-in answered since device access started it.
  uint32_t Pages() const { return m_pfnPages ? m_pfnPages() : 0; }

 private:
  void* m_pvHandle = nullptr;
  uint32_t (*m_pfnPages)() = nullptr;
};

// A device table with the simulated duplex model's scanner on it.
inline std::string DuplexScannerTable() {
  return "device 0040 0201\nmfg Simulated\nproduct simduplex\nserial SIM00000009\nxfer 4096 1048576 64 0\n"
         "interface 0 0\nendpoint 82 2 512\nendpoint 03 2 512\n";
}

// The scanner service's list of the simulated simplex model's scanners,
// naming one on the network at the given lock ports of 127.0.0.1.
inline std::string SimplexScannerList(int a_iLockPortOut, int a_iLockPortIn) {
  return "<devicelist><device><group>models</group><devicetype>adf</devicetype><model>simsimplex</model>"
         "<devicefriendlyname>Simulated simplex scanner</devicefriendlyname><folder>simsimplex</folder>"
         "<vsscannerservice>true</vsscannerservice><ether><vid>0x40</vid><pid>0x203</pid><serialnumber>NET00000010</serialnumber><ipv4>127.0.0.1</ipv4>"
         "<mdnsname>simsimplex-1</mdnsname><lockportout>" +
         std::to_string(a_iLockPortOut) + "</lockportout><lockportin>" + std::to_string(a_iLockPortIn) +
         "</lockportin></ether></device></devicelist>";
}

// What a loaded copy of the device-manager stand-in tells of its pages.
class PageSource {
 public:
  explicit PageSource(const std::string& a_path) : m_pvHandle(dlopen(a_path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    if (!m_pvHandle) return;
    m_pfnSource = reinterpret_cast<const char* (*)()>(dlsym(m_pvHandle, "DevicelibPageSource"));
    m_pfnRead = reinterpret_cast<int (*)()>(dlsym(m_pvHandle, "DevicelibPagesRead"));
  }
  ~PageSource() {
    if (m_pvHandle) dlclose(m_pvHandle);
  }
  std::string Source() const { return m_pfnSource ? m_pfnSource() : ""; }
  int Read() const { return m_pfnRead ? m_pfnRead() : -1; }

 private:
  void* m_pvHandle;
  const char* (*m_pfnSource)() = nullptr;
  int (*m_pfnRead)() = nullptr;
};

}  // namespace devtest

#endif
