// The network reader of udevadm's event stream: the blocks of the "net"
// subsystem name an interface, and the Ethernet and Wi-Fi adapters among
// them make the service's nic.list, with the wireless networks each Wi-Fi
// adapter sees.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslinuxiwlist.h"
#include "os/os_coslinuxudevadm.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosxmltask.h"

namespace {

const unsigned long kLineSize = 512;
// The list holds 127 adapters with every text of theirs at its longest,
// beside their wireless networks; each adapter keeps its room, and the
// networks take what is left.
const unsigned int kNicListSize = 0x40000;
// An adapter's own lines at their longest, each character split in CDATA.
const unsigned long kNicRoom = 2048;
const int kFileLockMs = 10000;

EOSUSBWIRE WireOfInterface(const char* a_szName) {
  if (!strncasecmp(a_szName, "eth", 3)) return OS_USBWIRE_ETHER;
  if (!strncasecmp(a_szName, "wlan", 4)) return OS_USBWIRE_WIFI;
  return OS_USBWIRE_UNDEFINED;
}

// The adapter list keys its records by interface name, which it keeps in
// the serial number too: records of one wire differ by nothing else.
void KeyByInterface(OsUsbFind* a_posusbfind) {
  COsString::SStrCpy(a_posusbfind->szSerialNumber, sizeof a_posusbfind->szSerialNumber,
                     a_posusbfind->szNicFriendlyName);
}

void WriteNicList(const char* a_szText) {
  char path[512] = "";
  OsUsbServiceFolder(path, sizeof path, OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists");
  if (!COsFile::Exists(path)) COsFile::Create(path);
  COsFile::PathAppend(path, sizeof path, "nic.list");
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsDnsNics::UpdateList: nic.list %s", path);
  EOSSTS sts = COsFile::WriteFile(path, a_szText, false, false, kFileLockMs, 0);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "usbpnp>>> OsFileWriteFile failed...%d", (int)sts);
}

}  // namespace

void* COsLinuxUdevadm::MonitorUdevadmNicLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  static_cast<COsLinuxUdevadm*>(thread->GetArg())->MonitorUdevadmNic(thread);
  thread->Exit();
  return nullptr;
}

void COsLinuxUdevadm::ScanSsids(const char* a_szInterface, COsXmlTask* a_posxmltask) {
  LinuxIwlistSsidScan(a_szInterface, a_posxmltask, SsidReserve());
}

void COsLinuxUdevadm::MonitorUdevadmNic(COsThread*) {
  COsXmlTask* task = new (std::nothrow) COsXmlTask(nullptr, kNicListSize);
  COsDeviceList* list = OsMemNew(COsDeviceList);
  if (!task || !list) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    m_blStarted = true;
    delete task;
    OsMemDelete(list);
    return;
  }
  OsMemDelete(m_poslistNics);
  m_poslistNics = list;
  COsThread* child = StartChild();
  OsUsbFind* record = child ? new (std::nothrow) OsUsbFind() : nullptr;
  char* line = record ? new (std::nothrow) char[kLineSize] : nullptr;
  while (line && ReadLine(child, line, kLineSize)) {
    if (!ParseLineNic(record, line)) continue;
    ApplyNicEvent(record, task);
    memset(record, 0, sizeof *record);
  }
  delete[] line;
  delete record;
  delete task;
}

void COsLinuxUdevadm::ApplyNicEvent(OsUsbFind* a_posusbfind, COsXmlTask* a_posxmltask) {
  KeyByInterface(a_posusbfind);
  if (a_posusbfind->eosusbmonitoraction == OS_USBMONITORACTION_ADDED)
    m_poslistNics->LinkCreate(a_posusbfind);
  else if (a_posusbfind->eosusbmonitoraction == OS_USBMONITORACTION_REMOVED)
    m_poslistNics->LinkRemove(a_posusbfind, true);
  BuildNicList(a_posxmltask);
  const char* text = a_posxmltask->GetTaskBuffer();
  if (!text || m_strNicList == text) return;
  m_strNicList = text;
  WriteNicList(text);
  Report(a_posusbfind);
}

// The list is shortened, never cut: an adapter is listed only with room
// for its lines and for those of every adapter after it.
void COsLinuxUdevadm::BuildNicList(COsXmlTask* a_posxmltask) {
  a_posxmltask->Clear();
  a_posxmltask->StartNonTask("niclist", 0);
  OsUsbFind* first = m_poslistNics->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  unsigned long remaining = 0;
  for (OsUsbFind* nic = first; nic; nic = m_poslistNics->LinkGetNext(nic)) remaining++;
  for (OsUsbFind* nic = first; nic; nic = m_poslistNics->LinkGetNext(nic), remaining--) {
    if (a_posxmltask->Size() + kNicRoom * remaining + OS_SSID_LIST_END >= a_posxmltask->Capacity()) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> no room for %lu more adapters in nic.list...", remaining);
      break;
    }
    a_posxmltask->StartCommand("nic", 1);
    a_posxmltask->AddArgumentSafe("nicfriendlyname", nic->szNicFriendlyName);
    a_posxmltask->AddArgumentSafe("nicdescription", nic->szDescription);
    a_posxmltask->AddArgument("nicguid", nic->szNicGuid);
    if (nic->eosusbwire == OS_USBWIRE_ETHER) {
      a_posxmltask->AddArgument("iftype", 6);
      a_posxmltask->AddArgument("ether", "true");
    } else if (nic->eosusbwire == OS_USBWIRE_WIFI) {
      a_posxmltask->AddArgument("iftype", 71);
      a_posxmltask->AddArgument("wifi", "true");
      m_u64SsidReserve = kNicRoom * (remaining - 1) + OS_SSID_LIST_END;
      ScanSsids(nic->szNicFriendlyName, a_posxmltask);
    } else {
      a_posxmltask->AddArgument("iftype", 999);
    }
    a_posxmltask->FinalizeCommand("nic");
  }
  m_poslistNics->LinkUnlock();
  a_posxmltask->FinalizeNonTask("niclist");
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsLinuxUdevadm::MonitorUdevadm: updating nic.list...");
}

bool COsLinuxUdevadm::ParseLineNic(OsUsbFind* a_posusbfind, const char* a_szLine) {
  EventLine kind = ReadEventLine(a_posusbfind, a_szLine, "(net)");
  if (kind == EventLine::kEnd) return a_posusbfind->eosusbwire != OS_USBWIRE_UNDEFINED;
  if (kind != EventLine::kProperty) return false;
  if (StartsWith(a_szLine, "ID_MODEL_FROM_DATABASE=")) {
    CopyValue(a_posusbfind->szDescription, sizeof a_posusbfind->szDescription, a_szLine + 23);
  } else if (StartsWith(a_szLine, "ID_OUI_FROM_DATABASE=")) {
    // The model's text wins over the vendor's, whatever their order.
    if (!a_posusbfind->szDescription[0])
      CopyValue(a_posusbfind->szDescription, sizeof a_posusbfind->szDescription, a_szLine + 21);
  } else if (StartsWith(a_szLine, "INTERFACE=")) {
    CopyValue(a_posusbfind->szNicFriendlyName, sizeof a_posusbfind->szNicFriendlyName, a_szLine + 10);
    a_posusbfind->eosusbwire = WireOfInterface(a_posusbfind->szNicFriendlyName);
  } else if (StartsWith(a_szLine, "ID_NET_NAME_MAC=")) {
    CopyValue(a_posusbfind->szNicGuid, sizeof a_posusbfind->szNicGuid, a_szLine + 16);
  } else if (StartsWith(a_szLine, "IFINDEX=")) {
    a_posusbfind->uAdapterIndex = (uint32_t)strtoul(a_szLine + 8, nullptr, 10);
  }
  return false;
}
