// The device-manager stand-in reaching its scanner the way device code
// does: through the driver's exported device access, found by name in the
// process at run time (the driver may be loaded privately, so the library
// is not linked against it).  A facade for a device session is built, its
// scanner found among the devices of the model's list, its open
// description loaded and the scanner opened and locked; each page is then
// asked for on the bulk-out pipe and read on the bulk-in pipe.
#include "devicepages.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <new>

#include "os/os_cosusb.h"
#include "os/os_cosusbpipe.h"
#include "os/os_cosusbxfer.h"
#include "simpage.h"
#include "simpage_command.h"

namespace {

// The exported members used, called as functions of the object.
struct Exports {
  void (*construct)(COsUsb*, COsResource*, const char*, const char*, const char*, bool, EOSUSBMONITORMODE,
                    const char*, const char*, OsUsbMonitorCallback, const void*, bool, char*, size_t, bool);
  void (*destroy)(COsUsb*);
  EOSSTS (*init)(COsUsb*, int, const char*, const char*, COsFile*);
  EOSSTS (*findFirst)(COsUsb*, OsUsbFind*, const char*);
  EOSSTS (*load)(COsUsb*, const char*, OsUsbOpen*);
  EOSSTS (*openAndLock)(COsUsb*, OsUsbOpen*, bool);
  EOSSTS (*ioctl)(COsUsb*, EOSUSBIOCTL, unsigned char*, size_t, unsigned char*, size_t, size_t*, unsigned int);
  EOSSTS (*close)(COsUsb*, bool, const char*, long);
};

struct Named {
  const char* szName;
  void** ppv;
};

// Looks every name up in one object; true when all are there.
bool LookUp(void* a_pvHandle, Exports* a_pexports) {
  Named names[] = {
      {"_ZN6COsUsbC1EP11COsResourcePKcS3_S3_b17EOSUSBMONITORMODES3_S3_PFiS3_PvEPKvbPcmb",
       reinterpret_cast<void**>(&a_pexports->construct)},
      {"_ZN6COsUsbD1Ev", reinterpret_cast<void**>(&a_pexports->destroy)},
      {"_ZN6COsUsb4InitEiPKcS1_P7COsFile", reinterpret_cast<void**>(&a_pexports->init)},
      {"_ZN6COsUsb18FindFirstConnectedEP9OsUsbFindPKc", reinterpret_cast<void**>(&a_pexports->findFirst)},
      {"_ZN6COsUsb13LoadOsUsbOpenEPKcP9OsUsbOpen", reinterpret_cast<void**>(&a_pexports->load)},
      {"_ZN6COsUsb11OpenAndLockEP9OsUsbOpenb", reinterpret_cast<void**>(&a_pexports->openAndLock)},
      {"_ZN6COsUsb5IoctlE11EOSUSBIOCTLPhmS1_mPmj", reinterpret_cast<void**>(&a_pexports->ioctl)},
      {"_ZN6COsUsb5CloseEbPKcl", reinterpret_cast<void**>(&a_pexports->close)},
  };
  for (Named& named : names)
    if (!(*named.ppv = dlsym(a_pvHandle, named.szName))) return false;
  return true;
}

int FindInObject(struct dl_phdr_info* a_pinfo, size_t, void* a_pv) {
  if (!a_pinfo->dlpi_name || !a_pinfo->dlpi_name[0]) return 0;
  void* handle = dlopen(a_pinfo->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return 0;
  const bool found = LookUp(handle, static_cast<Exports*>(a_pv));
  // The driver stays loaded while it calls this library.
  dlclose(handle);
  return found ? 1 : 0;
}

// The process's device access: in the program itself, or in the driver
// library loaded by it.
bool FindDeviceAccess(Exports* a_pexports) {
  return LookUp(RTLD_DEFAULT, a_pexports) || dl_iterate_phdr(FindInObject, a_pexports) == 1;
}

// What a model's scanner is to device access: its device list and its
// open description.
struct Model {
  const char* szName;
  const char* szWire;
  int iWires;
  const char* szDeviceList;
  const char* szOpen;
};

const Model s_amodel[] = {
    {"simduplex", "usb", OS_USBWIRE_USB,
     "<devicelist><device><group>models</group><devicetype>adf</devicetype><model>simduplex</model>"
     "<devicefriendlyname>Simulated duplex scanner</devicefriendlyname><folder>simduplex</folder>"
     "<usb><vid>0x40</vid><pid>0x201</pid><mfg>Simulated</mfg><mdl>simduplex</mdl></usb></device></devicelist>",
     "<osusbopen><configuration>1</configuration><interface>0</interface><alternate>0</alternate>"
     "<pipe><eosusbpipe>OS_USBPIPE_BULKIN</eosusbpipe><endpoint>2</endpoint></pipe>"
     "<pipe><eosusbpipe>OS_USBPIPE_BULKOUT</eosusbpipe><endpoint>3</endpoint></pipe></osusbopen>"},
    // On the network the scanner service's list for the model says where
    // the scanner is; the lock exchange tells the data pipes' ports.
    {"simsimplex", "ether", OS_USBWIRE_ETHER,
     "<devicelist><device><group>models</group><devicetype>adf</devicetype><model>simsimplex</model>"
     "<devicefriendlyname>Simulated simplex scanner</devicefriendlyname><folder>simsimplex</folder>"
     "<vsscannerservice>true</vsscannerservice><usenewpnplist>true</usenewpnplist>"
     "<ether><vid>0x40</vid><pid>0x203</pid><mfg>Simulated</mfg><mdl>simsimplex</mdl></ether></device></devicelist>",
     "<osusbopen><pipe><eosusbpipe>OS_USBPIPE_LOCKIN</eosusbpipe></pipe>"
     "<pipe><eosusbpipe>OS_USBPIPE_LOCKOUT</eosusbpipe></pipe>"
     "<pipe><eosusbpipe>OS_USBPIPE_BULKIN</eosusbpipe></pipe>"
     "<pipe><eosusbpipe>OS_USBPIPE_BULKOUT</eosusbpipe></pipe></osusbopen>"},
};

const Model* ModelNamed(const char* a_szModel) {
  for (const Model& model : s_amodel)
    if (!strcmp(model.szName, a_szModel)) return &model;
  return nullptr;
}

// The open scanner.
struct Scanner {
  Exports exports{};
  alignas(COsUsb) unsigned char facade[sizeof(COsUsb)];
  bool blBuilt = false;
  bool blOpen = false;
  const Model* pmodel = nullptr;
  OsUsbFind find{};
  OsUsbOpen open{};
};

// More than any page of the models could be: a length past it is a fault.
const unsigned long kLargestPage = 1ul << 30;

Scanner* s_pscanner = nullptr;
std::atomic<int> s_iPagesRead{0};

COsUsb* Facade(Scanner* a_pscanner) { return reinterpret_cast<COsUsb*>(a_pscanner->facade); }

void Release(Scanner* a_pscanner) {
  if (a_pscanner->blOpen) a_pscanner->exports.close(Facade(a_pscanner), false, __FILE__, __LINE__);
  if (a_pscanner->blBuilt) a_pscanner->exports.destroy(Facade(a_pscanner));
  delete a_pscanner;
}

bool SimulationOn(const char* a_szTask) {
  char value[SIM_NAME];
  SimContent(a_szTask, "simulation", value, sizeof value);
  return !strcmp(value, "on") || !strcmp(value, "true");
}

// Builds the facade, finds the scanner and opens it; false on any failure,
// which is told on standard error as device code would log it.
bool Open(Scanner* a_pscanner) {
  Exports& x = a_pscanner->exports;
  if (!FindDeviceAccess(&x)) {
    fprintf(stderr, "devicelib: the driver's device access is not in the process\n");
    return false;
  }
  COsUsb* usb = Facade(a_pscanner);
  const Model* model = a_pscanner->pmodel;
  x.construct(usb, nullptr, nullptr, nullptr, nullptr, false, OS_USBMONITORMODE_NONE, model->szDeviceList, nullptr,
              nullptr, nullptr, false, nullptr, 0, false);
  a_pscanner->blBuilt = true;
  EOSSTS sts = x.init(usb, model->iWires, model->szDeviceList, "<options></options>", nullptr);
  if (sts == OS_STS_SUCCESS) sts = x.findFirst(usb, &a_pscanner->find, "models");
  if (sts == OS_STS_SUCCESS) sts = x.load(usb, model->szOpen, &a_pscanner->open);
  if (sts == OS_STS_SUCCESS) {
    a_pscanner->open.pvHandle = &a_pscanner->find;
    sts = x.openAndLock(usb, &a_pscanner->open, true);
  }
  a_pscanner->blOpen = sts == OS_STS_SUCCESS;
  if (!a_pscanner->blOpen) fprintf(stderr, "devicelib: the %s scanner did not open: %d\n", model->szName, (int)sts);
  return a_pscanner->blOpen;
}

// Reads exactly the size asked, in chunks the wire takes.
bool ReadAll(Scanner* a_pscanner, unsigned char* a_pb, size_t a_size) {
  const size_t chunk = a_pscanner->find.sizetMaxChunkSize ? a_pscanner->find.sizetMaxChunkSize : 65536;
  for (size_t at = 0; at < a_size;) {
    size_t moved = 0;
    const size_t want = a_size - at < chunk ? a_size - at : chunk;
    if (a_pscanner->exports.ioctl(Facade(a_pscanner), OS_USBIOCTL_BULKIN, nullptr, 0, a_pb + at, want, &moved, 0) !=
            OS_STS_SUCCESS ||
        moved == 0)
      return false;
    at += moved;
  }
  return true;
}

// A page replaces any file of its name whole, as SimWritePage does: a new
// file rather than the old one truncated in place.
bool WriteFile(const char* a_szPath, const unsigned char* a_pb, size_t a_size) {
  if (unlink(a_szPath) != 0 && errno != ENOENT) return false;
  const int fd = open(a_szPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t at = 0;
  while (at < a_size) {
    const ssize_t n = write(fd, a_pb + at, a_size - at);
    if (n <= 0) break;
    at += (size_t)n;
  }
  return close(fd) == 0 && at == a_size;
}

// Asks the scanner for the page and writes what it sends.
long ReadPage(Scanner* a_pscanner, const char* a_szPath, const SimPage* a_ppage) {
  char command[SIM_PAGE_COMMAND];
  const int length = SimPageCommand(command, sizeof command, a_ppage);
  size_t moved = 0;
  if (length < 0 || a_pscanner->exports.ioctl(Facade(a_pscanner), OS_USBIOCTL_BULKOUT, nullptr, 0,
                                               reinterpret_cast<unsigned char*>(command), (size_t)length, &moved,
                                               0) != OS_STS_SUCCESS)
    return -1;
  unsigned char header[SIM_PAGE_HEADER];
  if (!ReadAll(a_pscanner, header, sizeof header)) return -1;
  unsigned long size = 0;
  for (int i = SIM_PAGE_HEADER - 1; i >= 0; i--) size = size << 8 | header[i];
  if (size > kLargestPage) return -1;
  // Every byte is read into it before it is written out.
  std::unique_ptr<unsigned char[]> page(new (std::nothrow) unsigned char[size ? size : 1]);
  if (!page || !ReadAll(a_pscanner, page.get(), size) || !WriteFile(a_szPath, page.get(), size)) return -1;
  s_iPagesRead++;
  return (long)size;
}

}  // namespace

int DevicePagesOpen(const char* a_szModel, const char* a_szTask) {
  DevicePagesClose();
  const char* wanted = getenv("DEVICELIB_DEVICEACCESS");
  const Model* model = ModelNamed(a_szModel);
  if (!wanted || strcmp(wanted, "1") != 0 || !model || SimulationOn(a_szTask)) return 0;
  Scanner* scanner = new (std::nothrow) Scanner();
  if (!scanner) return 1;
  scanner->pmodel = model;
  if (!Open(scanner)) {
    Release(scanner);
    return 1;
  }
  s_pscanner = scanner;
  return 0;
}

void DevicePagesClose(void) {
  if (s_pscanner) Release(s_pscanner);
  s_pscanner = nullptr;
}

long DevicePageWrite(const char* a_szPath, const SimPage* a_ppage) {
  if (!s_pscanner) return SimWritePage(a_szPath, a_ppage);
  return ReadPage(s_pscanner, a_szPath, a_ppage);
}

const char* DevicePagesSource(void) { return s_pscanner ? s_pscanner->pmodel->szWire : "simulated"; }

int DevicePagesRead(void) { return s_iPagesRead.load(); }
