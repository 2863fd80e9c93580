// A device-manager library as the facade sees one: the library stand-in
// copied into a model's folder with its device configuration appended, a
// device list naming one scanner, and the road such a library takes: build
// a facade for the scanner's friendly name (which registers it in the
// plug-and-play list), Init it with the library's list and configuration,
// and find the scanner.
#ifndef TEST_COSUSB_HARNESS_H
#define TEST_COSUSB_HARNESS_H

#include <sys/stat.h>

#include <memory>
#include <string>

#include "os/os_cosfile.h"
#include "os/os_cosresource.h"
#include "os/os_cosusb.h"
#include "os/os_cosusbimpl.h"
#include "tests/os/test_cosusb_support.h"

struct HarnessDevice {
  std::string szFriendlyName = "Scanner One";
  std::string szModel = "model1";
  std::string szGroup = "models";
  std::string szDeviceType = "adf";
  std::string szFolder = "model1";
  std::string szVid = "0x40";
  std::string szPid = "0x101";
  bool blUseNewPnpList = false;
};

// One <device> of a library's device list: what the facade reads for the
// plug-and-play entry and what the probes register as a model entry.  It
// names no device file, so that any attached unit of the model matches it.
inline std::string HarnessDeviceElement(const HarnessDevice& a_device) {
  return "<device><group>" + a_device.szGroup + "</group><devicetype>" + a_device.szDeviceType +
         "</devicetype><model>" + a_device.szModel + "</model><devicefriendlyname>" + a_device.szFriendlyName +
         "</devicefriendlyname><folder>" + a_device.szFolder +
         "</folder><vsscannerservice>true</vsscannerservice>" +
         (a_device.blUseNewPnpList ? "<usenewpnplist>true</usenewpnplist>" : "") + "<usb><vid>" + a_device.szVid +
         "</vid><pid>" + a_device.szPid + "</pid><mfg>Maker</mfg><mdl>" + a_device.szModel +
         "</mdl><speed>0x200</speed></usb></device>";
}

class DeviceLibraryHarness {
 public:
  // Places the library at SystemDirectory/<folder>/lib/device.so with the
  // device list in its configuration.
  bool Install(const std::string& a_systemFolder, const std::string& a_deviceList) {
    m_deviceList = a_deviceList;
    std::string lib = a_systemFolder + "/lib";
    mkdir(a_systemFolder.c_str(), 0755);
    mkdir(lib.c_str(), 0755);
    m_path = lib + "/device.so";
    testsupport::WriteFileText(m_path, testsupport::ReadFileText(BuiltBesideDriver("sim/devicelib/libdevicelib.so")));
    std::string config = "<deviceconfig><devdevicelist>" + a_deviceList + "</devdevicelist></deviceconfig>";
    COsResource writer;
    return writer.Update(m_path.c_str(), "DEVICECONFIG", 1, config.size(), (void*)config.data(), 0, nullptr) ==
               OS_STS_SUCCESS &&
           m_resource.Open(m_path.c_str(), "DEVICECONFIG", 0) == OS_STS_SUCCESS &&
           m_library.SharedLibraryLoad(m_path.c_str(), OS_FILEOPEN_CREATE, nullptr, 0) == OS_STS_SUCCESS;
  }

  // The facade a library builds for its scanner in a device session.
  COsUsb* Build(const char* a_szFriendlyName, const char* a_szDeviceFileName, const char* a_szSerialNumber) {
    m_facade = std::make_unique<COsUsb>(&m_resource, a_szDeviceFileName, a_szFriendlyName, a_szSerialNumber, false,
                                        OS_USBMONITORMODE_NONE, m_deviceList.c_str(), nullptr, nullptr, nullptr,
                                        false, nullptr, 0, false);
    return m_facade.get();
  }

  EOSSTS Init(int a_iWires = OS_USBWIRE_USB, const char* a_szConfig = "<options></options>") {
    return m_facade->Init(a_iWires, m_deviceList.c_str(), a_szConfig, &m_library);
  }

  void Destroy() { m_facade.reset(); }

  COsUsb* Facade() { return m_facade.get(); }
  COsFile* Library() { return &m_library; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::string m_deviceList;
  COsResource m_resource;
  COsFile m_library;
  std::unique_ptr<COsUsb> m_facade;
};

// The body behind a handle, for the operations device code reaches only
// through the transfer interface.  The handle is a standard-layout class
// whose one member is the body pointer.
inline COsUsbImpl* BodyOf(COsUsb* a_posusb) { return *reinterpret_cast<COsUsbImpl**>(a_posusb); }

#endif
