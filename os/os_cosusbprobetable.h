// The tables every concrete probe keeps: the filter table (the model entries
// the device code registered), the online table (the devices the last probe
// found), the selected entry handed out in place of the first "models"
// entry, the walks over them and the simulation option of a registration.
// Every table has room for 32 entries; an entry past them is refused and
// logged, never written.
#ifndef OS_COSUSBPROBETABLE_H
#define OS_COSUSBPROBETABLE_H

#include "os/os_cosusbpipe.h"
#include "os/os_types.h"

class COsDeviceList;

class COsUsbProbeTable {
 public:
  static const unsigned int kEntries = 32;

  COsUsbProbeTable();
  ~COsUsbProbeTable();
  COsUsbProbeTable(const COsUsbProbeTable&) = delete;
  COsUsbProbeTable& operator=(const COsUsbProbeTable&) = delete;
  // False when a table could not be had: the probe is then unusable.
  bool IsValid() const { return m_paFilter && m_paOnline; }

  // The simulation option of a registration's configuration text: the
  // model is cleared every time, the mark once set stays set.
  void ReadSimulationOptions(const char* a_szConfig);
  bool IsSimulation() const { return m_blSimulation; }
  // The registered entry a simulation stands for, logging the choice;
  // null when the simulation model is empty.  With a_blUsbOnly the named
  // model must also be on the USB wire.
  OsUsbInfo* SimulationSource(bool a_blUsbOnly);
  // A simulated probe: online entry 0 becomes the registered entry the
  // simulation stands for, made to look attached, and is selected.  6 when
  // nothing is registered.
  EOSSTS Simulate(bool a_blUsbOnly);

  // Filling.  The next free entry of a table, zeroed; null (and the surplus
  // logged) when the table is full.
  void ClearFilters();
  // Every record of the list becomes the next filter entry, registered and
  // not connected, as far as the table has room.
  void FillFilters(COsDeviceList* a_poslist, const char* a_szOwner);
  OsUsbInfo* NextFilter(const char* a_szWhat);
  void CommitFilter() { ++m_u32FilterCount; }
  unsigned int FilterCount() const { return m_u32FilterCount; }
  OsUsbInfo* Filter(unsigned int a_u32Index) { return &m_paFilter[a_u32Index]; }
  void ClearOnline();
  OsUsbInfo* NextOnline(const char* a_szWhat);
  OsUsbInfo* Online(unsigned int a_u32Index) { return &m_paOnline[a_u32Index]; }
  OsUsbInfo* OnlineTable() { return m_paOnline; }
  unsigned int OnlinePosition() const { return m_u32OnlinePosition; }
  void SetOnlinePosition(unsigned int a_u32Position) { m_u32OnlinePosition = a_u32Position; }

  // "models" entries move ahead of "flatbed" entries next to them until no
  // pair is left, each group keeping its order.  False when the scratch
  // entry could not be had.
  bool SortModelsFirst();
  // Copies the first "models" online entry into the selected entry; false
  // when there is none (the selected entry keeps what it held).
  bool SelectFirstModels();
  OsUsbInfo* Selected() { return &m_osusbinfoSelected; }

  // Walks: each first operation starts before entry 0.  GetNext hands out
  // the selected entry in place of the first "models" entry after GetFirst.
  OsUsbInfo* GetFirst();
  OsUsbInfo* GetNext();
  OsUsbInfo* GetFirstOnline();
  OsUsbInfo* GetNextOnline();
  OsUsbInfo* GetFirstFilter();
  OsUsbInfo* GetNextFilter();

 private:
  OsUsbInfo* Step(OsUsbInfo* a_paTable, unsigned int* a_pu32Cursor);

  OsUsbInfo* m_paFilter = nullptr;
  OsUsbInfo* m_paOnline = nullptr;
  OsUsbInfo m_osusbinfoSelected;
  char m_szSimulationModel[64] = "";
  bool m_blSimulation = false;
  unsigned int m_u32FilterCount = 0;
  unsigned int m_u32OnlinePosition = 0;
  unsigned int m_u32ResultCursor = 0;
  unsigned int m_u32FilterCursor = 0;
  bool m_blFirst = false;
};

// The walks of a probe whose tables its monitor threads change, each under
// the probe's lock.
#define OS_PROBE_LOCKED(cls, result, call)      \
  result cls::call {                            \
    std::lock_guard<std::mutex> guard(m_mutex); \
    return m_table.call;                        \
  }
#define OS_PROBE_LOCKED_WALKS(cls)                    \
  OS_PROBE_LOCKED(cls, bool, IsSimulation())          \
  OS_PROBE_LOCKED(cls, OsUsbInfo*, GetFirst())        \
  OS_PROBE_LOCKED(cls, OsUsbInfo*, GetNext())         \
  OS_PROBE_LOCKED(cls, OsUsbInfo*, GetFirstOnline())  \
  OS_PROBE_LOCKED(cls, OsUsbInfo*, GetNextOnline())   \
  OS_PROBE_LOCKED(cls, OsUsbInfo*, GetFirstFilter())  \
  OS_PROBE_LOCKED(cls, OsUsbInfo*, GetNextFilter())

// Whether an entry is in use: its wire is set.
inline bool OsUsbProbeInUse(const OsUsbInfo* a_posusbinfo) { return a_posusbinfo->osusbfind.eosusbwire != 0; }
// Whether a record's group is exactly the one named.
bool OsUsbProbeIsGroup(const OsUsbFind* a_posusbfind, const char* a_szGroup);
// The fixed values of a simulated device: attached over USB 2.0, present.
void OsUsbProbeSimulatedValues(OsUsbInfo* a_posusbinfo);

#endif
