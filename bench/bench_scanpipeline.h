// The scan pipeline the benchmarks drive: a driver process's platform
// objects in a private folder, the duplex model with the device-manager and
// image-processing stand-ins, and a device layer opened on it with its
// session begun and its configuration sent; one batch through it, and the
// reference that writes the same bytes with plain write().
#ifndef BENCH_SCANPIPELINE_H
#define BENCH_SCANPIPELINE_H

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_self.h"
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbmakexml.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"

namespace benchpipeline {


bool Copy(const std::string& a_from, const std::string& a_to) {
  std::ifstream in(a_from, std::ios::binary);
  std::ofstream out(a_to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return in.good() && out.good();
}

int Remove(const char* a_szPath, const struct stat*, int, struct FTW*) { return remove(a_szPath); }

// A machine or camera setting made usable with the list and value given.
void Allow(EDBID a_edbid, const std::vector<int>& a_list, int a_iCurrent, int a_edbbin, bool a_blDevice) {
  CDbDatum* datum = CDbDatum::DbDatumFindQuick(0, a_edbid, a_edbbin);
  if (!datum) return;
  if (datum->GetContainerType() == DB_CONTAINERTYPE_ENUM) {
    CDbEnum* e = static_cast<CDbEnum*>(datum);
    e->DeleteAllDefaultItems();
    e->DeleteAllCurrentItems();
    for (int item : a_list) {
      e->AddDefaultItem(item);
      e->AddCurrentItem(item);
    }
    e->SetDefaultLong(a_iCurrent);
    e->CopyCurrentLong(a_iCurrent);
  }
  datum->SetAccess(DB_ACCESS_READWRITE);
  if (a_blDevice) datum->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
}

// A driver process's platform objects in a private folder, the duplex
// model with both stand-ins, and a device layer opened on it with its
// session begun and its configuration sent.
class Pipeline {
 public:
  explicit Pipeline(int a_iSheets) : m_iSheets(a_iSheets) {
    char folder[] = "/tmp/drvbench.XXXXXX";
    m_root = mkdtemp(folder) ? folder : "";
    m_log = std::make_unique<COsLog>("scanbench", (m_root + "/bench.log").c_str(), 0, nullptr);
    g_poslog = m_log.get();
    g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    OsCfgVersion version = {};
    m_cfg = std::make_unique<COsCfg>("scanbench", OS_CFG_ENTITY_UTILITY, nullptr, &version, false, nullptr);
    const std::string lib = m_root + "/system/simduplex/lib";
    m_images = m_root + "/images";
    for (const std::string& dir : {m_root + "/system", m_root + "/system/simduplex", lib, m_root + "/logs",
                                   m_root + "/common", m_root + "/root", m_images, m_root + "/plain"})
      mkdir(dir.c_str(), 0755);
    const std::string built = BenchBuildFolder();
    m_blReady = Copy(built + "/sim/devicelib/libdevicelib.so", lib + "/device.so") &&
                Copy(built + "/sim/zibro/zibro.so", lib + "/zibro.so");
    std::ofstream(lib + "/zibro.ini") << "record=0\n";
    Set(OS_CFGTAG_SYSTEMDIRECTORY, m_root + "/system");
    Set(OS_CFGTAG_MODELDIRECTORYREAL, "simduplex");
    Set(OS_CFGTAG_MODELDIRECTORY, "simduplex");
    Set(OS_CFGTAG_LOGDIRECTORY, m_root + "/logs");
    Set(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_root + "/common");
    Set(OS_CFGTAG_COMMONDIRECTORY, m_root + "/common");
    // The device data a scan leaves (accumulators, scan history) stays in
    // the private folder too.
    Set(OS_CFGTAG_ROOTPATH, m_root + "/root");
    Set(OS_CFGTAG_LEGACYROOTPATH, m_root + "/root");
    Set(OS_CFGTAG_FORCE_ZIBROCALL, "1");
    // The settings dictionary is a resource of the library.
    Set(OS_CFGTAG_DRIVERPATH, built + "/libdrv.so");
    if (m_blReady) m_szFailed = Open(lib + "/device.so");
    m_blReady = m_blReady && !m_szFailed;
  }
  ~Pipeline() {
    m_dev.reset();
    m_database.reset();
    if (m_device) dlclose(m_device);
    m_cfg.reset();
    g_poslog = nullptr;
    m_log.reset();
    if (!m_root.empty()) nftw(m_root.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
  }
  bool Ready() const { return m_blReady; }
  const char* Failed() const { return m_szFailed ? m_szFailed : "the stand-ins were not built"; }

  // One batch through the layer; the bytes of the images handed over.
  long long Scan() {
    m_batch(m_iSheets, m_images.c_str());
    if (m_dev->ScanBegin() != DEV_STS_SUCCESS) return -1;
    std::vector<char> report(65536);
    long long bytes = 0;
    for (;;) {
      const EDEVSTS edevsts = m_dev->GetOutput(report.data(), (int)report.size(), nullptr, nullptr, nullptr);
      if (edevsts == DEV_STS_NOIMAGEAVAILABLE) {
        COsTime::Sleep(1);
        continue;
      }
      if (edevsts != DEV_STS_SUCCESS) break;
      const char* size = strstr(report.data(), "<imagesize>");
      bytes += size ? atoll(size + 11) : 0;
      m_dev->ImageEnd(report.data());
    }
    m_dev->ScanEnd();
    return bytes;
  }

  // The reference: the same bytes written as files with write().
  bool WritePlain(long long a_bytes, int a_iFiles) {
    std::vector<char> buffer(1 << 20, 'x');
    for (int i = 0; i < a_iFiles; i++) {
      const std::string path = m_root + "/plain/" + std::to_string(i) + ".raw";
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) return false;
      for (long long left = a_bytes / a_iFiles; left > 0;) {
        const ssize_t n = write(fd, buffer.data(), (size_t)std::min<long long>(left, (long long)buffer.size()));
        if (n <= 0) break;
        left -= n;
      }
      close(fd);
    }
    return true;
  }

 private:
  void Set(unsigned int a_u32Tag, const std::string& a_value) {
    m_values.push_back(a_value);
    m_cfg->Set(OS_CFGSECTION_MAIN, a_u32Tag, m_values.back().c_str());
  }

  // Null when the layer is open, else what failed.
  const char* Open(const std::string& a_device) {
    m_device = dlopen(a_device.c_str(), RTLD_NOW);
    m_batch = m_device ? (void (*)(int, const char*))dlsym(m_device, "DevicelibScanBatch") : nullptr;
    if (!m_batch) return "the device stand-in did not load";
    m_database = std::make_unique<CDatabase>();
    if (m_database->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false) != DB_STS_SUCCESS)
      return "the settings database did not load";
    Allow(DB_ID_FIRMWARE, {1, 2}, 1, DB_BIN_MACHINE, false);
    Allow(DB_ID_DEVICEONLINE, {1, 2}, 1, DB_BIN_MACHINE, false);
    Allow(DB_ID_INPUTDOCUMENT, {1, 2}, 1, DB_BIN_MACHINE, false);
    // The default profile starts in preview, with paper on demand and
    // without the transport's auto start: a scan from the host leaves
    // preview, and these batches feed every sheet without waiting.
    Allow(DB_ID_PREVIEWMODE, {1, 2}, 1, DB_BIN_MACHINE, false);
    Allow(DB_ID_AUTOSCAN, {1, 2}, 2, DB_BIN_MACHINE, false);
    Allow(DB_ID_TRANSPORTAUTOSTART, {1, 2}, 2, DB_BIN_MACHINE, false);
    CDbDatum::DbDatumFindQuick(0, DB_ID_DEVICEDLL, DB_BIN_MACHINE)->SetAccess(DB_ACCESS_READWRITE);
    m_database->SetCurrentStringFromId(DB_ID_DEVICEDLL, "device");
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      const bool color = bin == DB_BIN_COLOR_FRONT || bin == DB_BIN_COLOR_REAR;
      Allow(DB_ID_CAMERAENABLE, {1, 2}, color ? 2 : 1, bin, false);
      Allow(DB_ID_XRESOLUTION, {4, 8}, 8, bin, true);
    }
    m_dev = std::make_unique<CDev>(m_database.get(), nullptr, nullptr, nullptr, &m_pdevdata);
    if (m_dev->InterfaceOpen(DEV_DRIVER_DEFAULT) != DEV_STS_SUCCESS) return "the interface did not open";
    m_impl = m_dev->GetDevImpl();
    CDevDevice* link = m_impl->GetDevDevice();
    if (link->SessionBegin(nullptr, DB_FIRMWARE_ADF, nullptr, nullptr) != DEV_STS_SUCCESS ||
        link->RegisterCallback(DB_FIRMWARE_ADF, "imageavailable", CDevImpl::CallBackImageAvailable, m_impl) !=
            DEV_STS_SUCCESS ||
        m_impl->GetDevZibro()->SessionBegin(DB_FIRMWARE_ADF) != OS_STS_SUCCESS)
      return "the session did not begin";
    // The configuration names no frame: the stand-ins' pages are A4.
    if (m_database->MakeXmlAll(SendZibro, SendDevice, this) != DB_STS_SUCCESS) return "the configuration was refused";
    return nullptr;
  }
  static EOSSTS SendDevice(void* a_pv) {
    Pipeline* pipeline = static_cast<Pipeline*>(a_pv);
    const char* reply =
        pipeline->m_impl->GetDevDevice()->ScannerEntry(DB_FIRMWARE_ADF, CDbDatum::GetDbMakeXml()->GetXmlTask());
    return reply && strstr(reply, "<status>success</status>") ? OS_STS_SUCCESS : OS_STS_FAIL;
  }
  static EOSSTS SendZibro(void* a_pv) {
    Pipeline* pipeline = static_cast<Pipeline*>(a_pv);
    const char* reply =
        pipeline->m_impl->GetDevZibro()->ZibEntry(DB_FIRMWARE_ADF, CDbDatum::GetDbMakeXml()->GetXmlTask());
    return reply && strstr(reply, "<status>success</status>") ? OS_STS_SUCCESS : OS_STS_FAIL;
  }

  std::string m_root, m_images;
  std::unique_ptr<COsLog> m_log;
  std::unique_ptr<COsCfg> m_cfg;
  std::unique_ptr<CDatabase> m_database;
  std::unique_ptr<CDev> m_dev;
  CDevImpl* m_impl = nullptr;
  CDevData* m_pdevdata = nullptr;
  void* m_device = nullptr;
  void (*m_batch)(int, const char*) = nullptr;
  std::deque<std::string> m_values;
  bool m_blReady = false;
  const char* m_szFailed = nullptr;
  int m_iSheets;
};

}  // namespace benchpipeline

#endif
