// One process's share of the plug-and-play list file that every process
// running device access uses to register the scanners it serves and to learn
// of the others: a header slot, then fixed-size slots each guarded by a
// one-byte lock that its owner holds for as long as its entry exists.
#ifndef OS_COSUSBPNPLIST_H
#define OS_COSUSBPNPLIST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/os_cosusbpipe.h"
#include "os/os_types.h"

class COsFile;
class COsUsb;

typedef EOSSTS (*OsUsbPnpCallback)(void* a_pvArgument);

class COsUsbPnpList {
 public:
  // Check IsOpen afterwards: a list that could not open or read its file is
  // of no use and its creator discards it.
  COsUsbPnpList(COsUsb* a_posusb, const char* a_szEntry, const char* a_szName);
  ~COsUsbPnpList();
  COsUsbPnpList(const COsUsbPnpList&) = delete;
  COsUsbPnpList& operator=(const COsUsbPnpList&) = delete;
  bool IsOpen() const { return m_blOpen; }

  EOSSTS Add(const char* a_szEntry, unsigned int* a_pu32Slot, bool a_blKeep);
  void Remove();
  EOSSTS Find(OsUsbInfo* a_posusbinfo, const OsUsbInfo* a_posusbinfoProbe, bool a_blOwn);
  unsigned int GetSlot(const char* a_szEntry);
  EOSSTS IsResourceAvailable(const char* a_szDeviceFileName);
  EOSSTS UpdateEvents(int a_iSlot, const char* a_szUnused, const char* a_szEvents);
  EOSSTS PnpGetSerialNumbers(char* a_szBuffer, size_t a_size);
  EOSSTS Poll(char* a_szReport, size_t a_size, bool a_blFull, bool a_blQuiet);
  EOSSTS MonitorStart(EOSSTS (*a_pfnCallback)(void*), void* a_pvArgument);
  void MonitorStop();

  // The file protocol; the slot and file operations run under the file lock.
  EOSSTS FileLock();
  void FileUnlock();
  EOSSTS SlotLock(unsigned int a_u32Slot, unsigned int a_u32Byte);
  void SlotUnlock(unsigned int a_u32Slot, unsigned int a_u32Byte);
  EOSSTS FileRead(bool a_blCopy);
  EOSSTS FileAddEntry(const char* a_szEntry, unsigned int* a_pu32Slot, bool a_blKeep);
  EOSSTS FileCompare(char* a_szReport, size_t a_size, bool a_blFull);

  unsigned int Count() const { return m_u32Count; }
  unsigned int OwnSlot() const { return m_u32OwnSlot; }
  unsigned int OwnSlotCount() const { return m_u32OwnSlotCount; }

 private:
  EOSSTS Open();
  bool LockAndRead(const char* a_szLockFailed, const char* a_szReadFailed);
  EOSSTS CreateHeader();
  EOSSTS ReadHeader();
  EOSSTS WriteHeader();
  EOSSTS ReadSlots(unsigned long a_u64Length);
  void ZeroUnread(unsigned int a_u32First, size_t a_got);
  EOSSTS ClearDeadSlots();
  EOSSTS WriteSlot(unsigned int a_u32Slot, const char* a_pData, size_t a_length);
  EOSSTS Grow(unsigned int a_u32Slots);
  bool IsOwnSlot(unsigned int a_u32Slot) const;
  bool IsSlotHeld(unsigned int a_u32Slot);
  const char* Slot(unsigned int a_u32Slot) const { return m_current.data() + (size_t)a_u32Slot * m_u32SlotSize; }
  const char* OldSlot(unsigned int a_u32Slot) const {
    return m_previous.data() + (size_t)a_u32Slot * m_u32SlotSize;
  }
  bool RangeLock(unsigned long a_u64Offset, bool a_blWait, int* a_piErrno);
  void RangeUnlock(unsigned long a_u64Offset);
  unsigned long Stride() const { return (unsigned long)m_u32SlotSize + m_u32LockSize; }
  // Whether an image of that many slots may be held in memory.
  bool Fits(unsigned long a_u64Slots) const;
  void CompareOld(std::vector<unsigned int>* a_removals, std::vector<unsigned int>* a_events);
  void CompareNew(const std::vector<unsigned int>& a_events, std::vector<unsigned int>* a_additions, bool a_blFull);
  bool SameDevice(const char* a_szEntry, const char* a_szOther) const;
  bool PresentUnchanged(const char* a_szEntry, bool a_blFromNew) const;
  void BuildReport(char* a_szReport, size_t a_size, bool a_blFull, const std::vector<unsigned int>& a_removals,
                   const std::vector<unsigned int>& a_additions, const std::vector<unsigned int>& a_events) const;
  bool FindMatches(const char* a_szSlot, const OsUsbInfo* a_posusbinfoProbe) const;
  void FindOwn(OsUsbInfo* a_posusbinfo);

  COsUsb* m_posusb = nullptr;
  int m_iFd = -1;
  bool m_blOpen = false;
  bool m_blLowIntegrity = false;
  bool m_blCreated = false;
  COsFile* m_posfileMonitor = nullptr;
  std::vector<char> m_current;
  std::vector<char> m_previous;
  std::vector<uint8_t> m_reported;
  unsigned long m_u64FileTime = 0;
  unsigned int m_u32Count = 0;
  unsigned int m_u32PreviousCount = 0;
  unsigned int m_u32Version = 0;
  unsigned int m_u32SlotSize = 0;
  unsigned int m_u32LockSize = 0;
  unsigned int m_u32OwnSlot = 0;
  unsigned int m_u32OwnSlotCount = 0;
  std::string m_name;
  unsigned int m_u32Timeout = 60000;
  std::string m_path;
};

// Builds one entry: the device-record form from a record, else the short
// USB form from the texts.  Always 1.
int BuildPnpListEntry(char* a_szBuffer, size_t a_size, OsUsbFind* a_posusbfind, const char* a_szModel,
                      const char* a_szFriendlyName, const char* a_szDeviceType, const char* a_szDeviceFileName,
                      const char* a_szSerialNumber, const char* a_szResourceModelName,
                      const char* a_szResourceDeviceType, const char* a_szResourceDeviceFileName);

#endif
