// The device list in memory: records copied into pooled slots of the list
// store, one spin lock per list, the record merge and the matching rules.
#include "os/os_cosdevicelist.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "os/os_coscfg.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"

namespace {

const unsigned long kRecordsPerBlock = 64;

// Null and "" count as the same thing, so a caller of Update may pass either one for a text it
// does not have.
bool Empty(const char* a_sz) { return !a_sz || !a_sz[0]; }

// Texts are copied only when given: a merge never clears a field.
template <size_t N>
void MergeText(char (&a_szField)[N], const char* a_szValue) {
  // N is deduced from the array, so the bound follows the field's declared size by itself. A
  // pointer in place of the array would not compile.
  if (!Empty(a_szValue)) COsString::SStrCpy(a_szField, N, a_szValue);
}

// Zero, false and null mean "not given". A merge can therefore raise a flag but not lower it:
// merging blFound = false into a record whose blFound is true leaves it true. Code that has to
// clear a field writes it directly, as DeviceFoundClearAll does. Both arguments must have exactly
// the same type, or T cannot be deduced.
template <typename T>
void MergeValue(T& a_field, T a_value) {
  if (a_value) a_field = a_value;
}

// An empty serial on either side is a wildcard: "A1" against "" does not differ, while "A1"
// against "a1" does, as case counts.
bool SerialsDiffer(const OsUsbFind* a_pA, const OsUsbFind* a_pB) {
  return a_pA->szSerialNumber[0] && a_pB->szSerialNumber[0] && strcmp(a_pA->szSerialNumber, a_pB->szSerialNumber);
}

// The vid/pid rule, with the serial numbers compared unless the
// configuration skips them or either is empty or not a number.
bool MatchesVidPid(const OsUsbFind* a_pRecord, const OsUsbFind* a_pKey, bool a_blVidPidOnly) {
  if (a_pRecord->lVid != a_pKey->lVid || a_pRecord->lPid != a_pKey->lPid) return false;
  // From here on the devices agree on vid and pid. Each later test can only accept early, and the
  // serial comparison at the end is the one step left that can refuse.
  if (a_blVidPidOnly) return true;
  if (OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_USBSKIPSERIALNUMBERLOCK)) return true;
  if (!a_pRecord->szSerialNumber[0] || !a_pKey->szSerialNumber[0]) return true;
  // atoi reads leading digits only. "ABC" and "000" both give 0 and so match whatever the other
  // side holds, while "12AB" gives 12 and goes on to the text comparison below.
  if (!atoi(a_pRecord->szSerialNumber) || !atoi(a_pKey->szSerialNumber)) return true;
  // Compared as text, not as numbers: "0012" and "12" are different devices here.
  return !strcmp(a_pRecord->szSerialNumber, a_pKey->szSerialNumber);
}

// The limits come from the stored record and the serial from the key. Both ends are inclusive and
// an empty limit is open: with limits "100" and "200", key "200" passes and "201" does not. A key
// without a serial passes whatever the limits are.
bool InSerialRange(const OsUsbFind* a_pRecord, const OsUsbFind* a_pKey) {
  if (!a_pKey->szSerialNumber[0]) return true;
  int serial = atoi(a_pKey->szSerialNumber);
  if (a_pRecord->szMinimumSerialNumber[0] && serial < atoi(a_pRecord->szMinimumSerialNumber)) return false;
  if (a_pRecord->szMaximumSerialNumber[0] && serial > atoi(a_pRecord->szMaximumSerialNumber)) return false;
  return true;
}

// The device rules, in their order.
bool MatchesDevice(const OsUsbFind* a_pRecord, const OsUsbFind* a_pKey) {
  if (a_pRecord->lVid != a_pKey->lVid || a_pRecord->lPid != a_pKey->lPid) return false;
  // A zero wire in the key accepts a record on whichever wire; a key that names a wire must agree
  // exactly.
  if (a_pKey->eosusbwire && a_pKey->eosusbwire != a_pRecord->eosusbwire) return false;
  // Index 0 on either side means the adapter is unknown, so only two known and different adapters
  // refuse the match.
  if (a_pRecord->uAdapterIndex && a_pKey->uAdapterIndex && a_pRecord->uAdapterIndex != a_pKey->uAdapterIndex)
    return false;
  if (SerialsDiffer(a_pRecord, a_pKey)) return false;
  // These tests apply only to a key that carries an ad hoc text, and then "true" is the one value
  // that can match. The adapter GUID is compared without case, the network name by its hex text
  // with case.
  if (a_pKey->szSsidAdhoc[0]) {
    if (strcmp(a_pKey->szSsidAdhoc, "true")) return false;
    if (strcasecmp(a_pKey->szNicGuid, a_pRecord->szNicGuid)) return false;
    if (strcmp(a_pKey->ossidname.szHex, a_pRecord->ossidname.szHex)) return false;
  }
  // An empty name in the key is no wildcard here: once a USB record has a device file name, the
  // key must carry the same one, ignoring case.
  if (a_pRecord->eosusbwire == OS_USBWIRE_USB && a_pRecord->szDeviceFileName[0] &&
      strcasecmp(a_pKey->szDeviceFileName, a_pRecord->szDeviceFileName))
    return false;
  return InSerialRange(a_pRecord, a_pKey);
}

}  // namespace

// A failed allocation leaves m_poslnk null and the object usable: the methods test for it or go
// through LinkGetFirstAndLock, so such a list behaves as an empty one that refuses new records.
COsDeviceList::COsDeviceList() : m_poslnk(nullptr) {
  memset(&m_osusbfind, 0, sizeof m_osusbfind);
  m_poslnk = new (std::nothrow) COsLnk(sizeof(OsUsbFind), kRecordsPerBlock);
  if (!m_poslnk) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_poslnk, 8, "COsLnk");
}

// The list's lock is not taken here, so no other thread may still be using the list, or a record
// pointer obtained from it, when it is deleted.
COsDeviceList::~COsDeviceList() {
  if (!m_poslnk) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_poslnk);
  delete m_poslnk;
  m_poslnk = nullptr;
}

// With a_blLock true the caller owes a LinkUnlock even when null comes back, because an empty list
// is locked as well. Pass false only while already holding the lock. Without a store nothing is
// locked, and LinkUnlock then does nothing, so callers need not tell the two cases apart.
OsUsbFind* COsDeviceList::LinkGetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine,
                                              bool a_blLock) {
  if (!m_poslnk) return nullptr;
  return (OsUsbFind*)m_poslnk->GetFirstAndLock(a_szFunction, a_szFile, a_iLine, a_blLock);
}

// Takes no lock of its own: the walk depends on the one obtained with the first record, which must
// stay held until the last record has been used.
OsUsbFind* COsDeviceList::LinkGetNext(OsUsbFind* a_posusbfind) {
  if (!m_poslnk) return nullptr;
  return (OsUsbFind*)m_poslnk->GetNext(a_posusbfind);
}

void COsDeviceList::LinkUnlock() {
  if (m_poslnk) m_poslnk->Unlock();
}

bool COsDeviceList::LinkCreate(OsUsbFind* a_posusbfind, OsUsbFind* a_posusbfindAfter, bool a_blNewHead) {
  if (!m_poslnk || !a_posusbfind) return false;
  return m_poslnk->Add(a_posusbfind, a_posusbfindAfter, a_blNewHead);
}

// A null record or a missing store returns null before the store is reached, so in that case no
// lock has been taken.
OsUsbFind* COsDeviceList::LinkCreateAndLock(OsUsbFind* a_posusbfind) {
  if (!m_poslnk || !a_posusbfind) return nullptr;
  return (OsUsbFind*)m_poslnk->AddAndLock(a_posusbfind, nullptr, true, false);
}

// Removes at most one record, the first that agrees on wire, vid and pid and whose serial does not
// differ. Adapter, file name and serial range play no part, so this rule is looser than that of
// FindAndLock. Pass a_blLock false when the lock is already held; it then stays held on return.
void COsDeviceList::LinkRemove(const OsUsbFind* a_posusbfindKey, bool a_blLock) {
  if (!m_poslnk || !a_posusbfindKey) return;
  OsUsbFind* record = LinkGetFirstAndLock("COsDeviceList::LinkFree", __FILE__, __LINE__, a_blLock);
  for (; record; record = LinkGetNext(record)) {
    if (record->eosusbwire != a_posusbfindKey->eosusbwire || record->lVid != a_posusbfindKey->lVid ||
        record->lPid != a_posusbfindKey->lPid || SerialsDiffer(record, a_posusbfindKey))
      continue;
    // The store removes the first slot whose bytes equal the ones given.
    m_poslnk->Remove(record, false, false);
    // The walk has to stop here, since the removed record can no longer lead to a next one.
    break;
  }
  if (a_blLock) LinkUnlock();
}

// Both flags are true here, whereas the calls that remove a single record under a lock already
// held pass false for both. The zeroed member supplies the record argument.
void COsDeviceList::LinkRemoveAll() {
  if (m_poslnk) m_poslnk->Remove(&m_osusbfind, true, true);
}

bool COsDeviceList::LinkIsEmpty() { return !m_poslnk || m_poslnk->IsEmpty(); }

// The lock is held on return whether or not a record was found, so the caller must call LinkUnlock
// in both cases. A record returned belongs to the list and may be used only until that unlock.
// a_blVidPid selects the looser rule, and a_blVidPidOnly has an effect only together with it.
OsUsbFind* COsDeviceList::FindAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine,
                                      OsUsbFind* a_posusbfindKey, bool a_blVidPid, bool a_blVidPidOnly) {
  OsUsbFind* record = LinkGetFirstAndLock(a_szFunction, a_szFile, a_iLine, true);
  // Tested after locking, not before, so that a null key leaves the same lock state as a search
  // without a match.
  if (!a_posusbfindKey) return nullptr;
  for (; record; record = LinkGetNext(record)) {
    bool match = a_blVidPid ? MatchesVidPid(record, a_posusbfindKey, a_blVidPidOnly)
                            : MatchesDevice(record, a_posusbfindKey);
    if (match) return record;
  }
  return nullptr;
}

// Keeps the lock on return just as FindAndLock does, match or not. The adapter index must be
// equal, with 0 being no wildcard here, and then either the mDNS name or the host name is enough,
// compared with case. The two unnamed parameters are ignored.
OsUsbFind* COsDeviceList::FindDnsAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine, unsigned int,
                                         OsUsbFind* a_posusbfindKey, EOSUSBMONITORACTION*) {
  OsUsbFind* record = LinkGetFirstAndLock(a_szFunction, a_szFile, a_iLine, true);
  if (!a_posusbfindKey) return nullptr;
  for (; record; record = LinkGetNext(record)) {
    if (record->uAdapterIndex != a_posusbfindKey->uAdapterIndex) continue;
    if (!strcmp(record->szMdnsName, a_posusbfindKey->szMdnsName) ||
        !strcmp(record->szHostName, a_posusbfindKey->szHostName))
      return record;
  }
  return nullptr;
}

// First half of a mark and sweep: clear the marks, let a search set blFound again on the devices
// it sees, then call DeviceFoundRemoveIfNotFound. Static IP records keep the mark they have, so
// one already marked survives a search that does not see it.
void COsDeviceList::DeviceFoundClearAll() {
  OsUsbFind* record = LinkGetFirstAndLock("COsDeviceList::DeviceFoundClearAll", __FILE__, __LINE__, true);
  for (; record; record = LinkGetNext(record))
    if (record->eosusbwire != OS_USBPIPE_STATICIP) record->blFound = false;
  LinkUnlock();
}

// The callback runs while the list is locked, so it must not call a method that locks this same
// list. It receives a local copy that is gone after the call, and must copy what it wants to keep.
void COsDeviceList::DeviceFoundRemoveIfNotFound(void (*a_pfnCallback)(OsUsbFind*, void*), void* a_pvArg) {
  OsUsbFind* record = LinkGetFirstAndLock("COsDeviceList::DeviceFoundRemoveIfNotFound", __FILE__, __LINE__, true);
  while (record) {
    if (record->blFound) {
      record = LinkGetNext(record);
      continue;
    }
    if (a_pfnCallback) {
      OsUsbFind copy;
      // The removal marks are set on a copy, so the stored record stays as it was.
      memcpy(&copy, record, sizeof copy);
      copy.blComplete = true;
      copy.eosusbmonitoraction = OS_USBMONITORACTION_REMOVED;
      a_pfnCallback(&copy, a_pvArg);
    }
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> mdns remove usb %04x/%04x rev=%04x sn=%s %s %s", record->lVid, record->lPid,
             record->iRevision, record->szUsbSerialNumber, record->szDeviceFriendlyName, record->szDeviceFileName);
    m_poslnk->Remove(record, false, false);
    // The removed record cannot be stepped from, so the walk starts again at the head, with false
    // because the lock is still held. For A found, B and C not found, it visits A, B, then A, C,
    // then A, and ends. Each restart follows a removal, so the loop finishes.
    record = LinkGetFirstAndLock("COsDeviceList::DeviceFoundRemoveIfNotFound", __FILE__, __LINE__, false);
  }
  LinkUnlock();
}

// Gives the caller a separate list to walk without holding the source's lock; the caller deletes
// it. Of the key only the wire is used. Null means a null source, no fitting record or a failure,
// with only the failure logged. The pvOsUsbInfo pointers in the copies still point at the same
// data as the originals.
COsDeviceList* COsDeviceList::GetSnapshot(COsDeviceList* a_poslist, OsUsbFind* a_posusbfindKey) {
  if (!a_poslist) return nullptr;
  COsDeviceList* snapshot = nullptr;
  bool failed = false;
  EOSUSBWIRE wire = a_posusbfindKey ? a_posusbfindKey->eosusbwire : OS_USBWIRE_UNDEFINED;
  OsUsbFind* record = a_poslist->LinkGetFirstAndLock("COsDeviceList::GetSnapshot", __FILE__, __LINE__, true);
  for (; record && !failed; record = a_poslist->LinkGetNext(record)) {
    if (wire && record->eosusbwire != wire) continue;
    // Created at the first fitting record, which is why a search without one returns null and not
    // an empty list.
    if (!snapshot) {
      snapshot = new (std::nothrow) COsDeviceList();
      if (!snapshot) {
        OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
        failed = true;
        break;
      }
      OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)snapshot, (int)sizeof *snapshot,
               "COsDeviceList");
    }
    if (!snapshot->LinkCreate(record)) {
      OSLOG(OS_LOG_ERROR, "LinkCreate failed...");
      failed = true;
    }
  }
  a_poslist->LinkUnlock();
  // A partly filled snapshot is dropped, so a caller never mistakes it for the full set. The
  // source is already unlocked by now, as the snapshot has a store of its own.
  if (failed && snapshot) {
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)snapshot);
    delete snapshot;
    snapshot = nullptr;
  }
  return snapshot;
}

// Takes no lock, so when a_p is a record inside a list the caller must hold that list's lock
// throughout. The result is false only for a null target; a text that could not be copied is not
// reported.
bool COsDeviceList::Update(
    OsUsbFind* a_p, EOSUSBWIRE eosusbwire, const char* szGroup, const char* szModelName, const char* szSerialNumber,
    uint64_t sizetMaxChunkSize, void* pvOsUsbInfo, EOSUSBVERSION eosusbversion, int32_t lVid, int32_t lPid,
    const OsScsiInquiry* osscsiinquiry, EOSUSBCONNECTION eosusbconnection, const char* szNetAddress,
    const char* szDeviceFileName, const char* szDeviceType, const char* szFlatbedIntegrated,
    EOSUSBFINDFLAGS eosusbfindflags, EOSUSBMONITORACTION eosusbmonitoraction, bool blMonitored,
    const char* szDeviceFriendlyName, const char* szFolder, const char* szMfg, const char* szMdl, bool blComplete,
    bool blFound, const char* szDirectory, const char* szResourceModelName, const char* szResourceDeviceType,
    const char* szResourceDeviceFileName, uint32_t uAdapterIndex, const char* szSuffix, const char* szDescription,
    const char* szNicFriendlyName, const char* szNicGuid, const OsUsbSsidName* ossidname, const char* szSsidAdhoc,
    uint32_t uMtu, const char* szIpDns, const char* szIpv4, const char* szIpv6, const uint8_t* abIpv4,
    const uint8_t* abIpv6, const char* szLockPortIn, const char* szLockPortOut, const char* szEventPortIn,
    const char* szServiceName, uint32_t uTtl, const char* szHostName, const char* szMdnsName, uint16_t usPriority,
    uint16_t usWeight, const char* szNetSerialNumber, const char* achText, bool blStaticipPresent,
    EOSSOCKETTLS eossockettls, EOSMDNSNEEDED eosmdnsneeded, int32_t iRevision, const char* szUsbSerialNumber,
    const char* szMinimumSerialNumber, const char* szMaximumSerialNumber, int64_t lTimeSeen) {
  if (!a_p) {
    OSLOG(OS_LOG_ERROR, "null argument...");
    return false;
  }
  MergeValue(a_p->eosusbwire, eosusbwire);
  MergeText(a_p->szGroup, szGroup);
  MergeText(a_p->szModelName, szModelName);
  MergeText(a_p->szSerialNumber, szSerialNumber);
  MergeValue(a_p->sizetMaxChunkSize, sizetMaxChunkSize);
  MergeValue(a_p->pvOsUsbInfo, pvOsUsbInfo);
  MergeValue(a_p->eosusbversion, eosusbversion);
  MergeValue(a_p->lVid, lVid);
  MergeValue(a_p->lPid, lPid);
  // Replaced as a whole whenever a pointer is given, without a test for empty content. Pass null
  // to keep the stored inquiry.
  if (osscsiinquiry) a_p->osscsiinquiry = *osscsiinquiry;
  MergeValue(a_p->eosusbconnection, eosusbconnection);
  MergeText(a_p->szNetAddress, szNetAddress);
  MergeText(a_p->szDeviceFileName, szDeviceFileName);
  MergeText(a_p->szDeviceType, szDeviceType);
  MergeText(a_p->szFlatbedIntegrated, szFlatbedIntegrated);
  MergeValue(a_p->eosusbfindflags, eosusbfindflags);
  MergeValue(a_p->eosusbmonitoraction, eosusbmonitoraction);
  MergeValue(a_p->blMonitored, blMonitored);
  MergeText(a_p->szDeviceFriendlyName, szDeviceFriendlyName);
  MergeText(a_p->szFolder, szFolder);
  MergeText(a_p->szMfg, szMfg);
  MergeText(a_p->szMdl, szMdl);
  MergeValue(a_p->blComplete, blComplete);
  MergeValue(a_p->blFound, blFound);
  MergeText(a_p->szDirectory, szDirectory);
  MergeText(a_p->szResourceModelName, szResourceModelName);
  MergeText(a_p->szResourceDeviceType, szResourceDeviceType);
  MergeText(a_p->szResourceDeviceFileName, szResourceDeviceFileName);
  MergeValue(a_p->uAdapterIndex, uAdapterIndex);
  MergeText(a_p->szSuffix, szSuffix);
  MergeText(a_p->szDescription, szDescription);
  MergeText(a_p->szNicFriendlyName, szNicFriendlyName);
  MergeText(a_p->szNicGuid, szNicGuid);
  // The name structure is taken over whole, and its hex text alone decides whether it was given.
  if (ossidname && ossidname->szHex[0]) a_p->ossidname = *ossidname;
  MergeText(a_p->szSsidAdhoc, szSsidAdhoc);
  MergeValue(a_p->uMtu, uMtu);
  MergeText(a_p->szIpDns, szIpDns);
  MergeText(a_p->szIpv4, szIpv4);
  MergeText(a_p->szIpv6, szIpv6);
  // A first byte of 0 means no address was given. The copy reads the full size of the field, so
  // the caller's array must be at least that long; the same goes for the next line.
  if (abIpv4 && abIpv4[0]) memcpy(a_p->abIpv4, abIpv4, sizeof a_p->abIpv4);
  if (abIpv6 && abIpv6[0]) memcpy(a_p->abIpv6, abIpv6, sizeof a_p->abIpv6);
  MergeText(a_p->szLockPortIn, szLockPortIn);
  MergeText(a_p->szLockPortOut, szLockPortOut);
  MergeText(a_p->szEventPortIn, szEventPortIn);
  MergeText(a_p->szServiceName, szServiceName);
  MergeValue(a_p->uTtl, uTtl);
  MergeText(a_p->szHostName, szHostName);
  MergeText(a_p->szMdnsName, szMdnsName);
  MergeValue(a_p->usPriority, usPriority);
  MergeValue(a_p->usWeight, usWeight);
  MergeText(a_p->szNetSerialNumber, szNetSerialNumber);
  // The USB serial wins over the network serial, which wins over the given one.
  MergeText(a_p->szSerialNumber, szNetSerialNumber);
  // Copied as a block, so bytes after the first null come along too. The caller's buffer must be
  // at least as large as the field; a short string literal would be read past its end.
  if (achText && achText[0]) memcpy(a_p->achText, achText, sizeof a_p->achText);
  MergeValue(a_p->blStaticipPresent, blStaticipPresent);
  MergeValue(a_p->eossockettls, eossockettls);
  MergeValue(a_p->eosmdnsneeded, eosmdnsneeded);
  MergeValue(a_p->iRevision, iRevision);
  MergeText(a_p->szUsbSerialNumber, szUsbSerialNumber);
  // Must stay after the two earlier merges into szSerialNumber, since the last non-empty text
  // wins. Given "A", network "B" and no USB serial, the field ends as "B"; with USB serial "C" it
  // ends as "C".
  MergeText(a_p->szSerialNumber, szUsbSerialNumber);
  MergeText(a_p->szMinimumSerialNumber, szMinimumSerialNumber);
  MergeText(a_p->szMaximumSerialNumber, szMaximumSerialNumber);
  MergeValue(a_p->lTimeSeen, lTimeSeen);
  return true;
}

// Hands each field on by position, and many neighbours share a type, so two swapped arguments
// would still compile. A new field needs its place in the parameter list, in the merge and here.
// blSurpriseRemoval and iSurpriseCountdown are not passed, so the target keeps its own.
bool COsDeviceList::Update(OsUsbFind* a_d, OsUsbFind* a_s) {
  if (!a_s) {
    OSLOG(OS_LOG_ERROR, "null argument...");
    return false;
  }
  return Update(a_d, a_s->eosusbwire, a_s->szGroup, a_s->szModelName, a_s->szSerialNumber, a_s->sizetMaxChunkSize,
                a_s->pvOsUsbInfo, a_s->eosusbversion, a_s->lVid, a_s->lPid, &a_s->osscsiinquiry,
                a_s->eosusbconnection, a_s->szNetAddress, a_s->szDeviceFileName, a_s->szDeviceType,
                a_s->szFlatbedIntegrated, a_s->eosusbfindflags, a_s->eosusbmonitoraction, a_s->blMonitored,
                a_s->szDeviceFriendlyName, a_s->szFolder, a_s->szMfg, a_s->szMdl, a_s->blComplete, a_s->blFound,
                a_s->szDirectory, a_s->szResourceModelName, a_s->szResourceDeviceType, a_s->szResourceDeviceFileName,
                a_s->uAdapterIndex, a_s->szSuffix, a_s->szDescription, a_s->szNicFriendlyName, a_s->szNicGuid,
                &a_s->ossidname, a_s->szSsidAdhoc, a_s->uMtu, a_s->szIpDns, a_s->szIpv4, a_s->szIpv6, a_s->abIpv4,
                a_s->abIpv6, a_s->szLockPortIn, a_s->szLockPortOut, a_s->szEventPortIn, a_s->szServiceName,
                a_s->uTtl, a_s->szHostName, a_s->szMdnsName, a_s->usPriority, a_s->usWeight, a_s->szNetSerialNumber,
                a_s->achText, a_s->blStaticipPresent, a_s->eossockettls, a_s->eosmdnsneeded, a_s->iRevision,
                a_s->szUsbSerialNumber, a_s->szMinimumSerialNumber, a_s->szMaximumSerialNumber, a_s->lTimeSeen);
}

// Clearing does more than lower the flag: it also reloads the countdown from the configuration, so
// the next removal has to be reported that many times again. Setting leaves the countdown alone.
// Static IP records refuse to be set but may be cleared.
void COsDeviceList::SetSurpriseRemoval(OsUsbFind* a_posusbfind, bool a_blSet) {
  if (!a_posusbfind) {
    OSLOG(OS_LOG_ERROR, "a_posusbfind is null");
    return;
  }
  if (!a_blSet) {
    a_posusbfind->blSurpriseRemoval = false;
    a_posusbfind->iSurpriseCountdown = (int32_t)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETSURPRISECOUNTDOWN);
    return;
  }
  if (a_posusbfind->eosusbwire == OS_USBPIPE_STATICIP) {
    OSLOG(OS_LOG_ERROR, "Denied attempt to set surprise removal on staticip...");
    return;
  }
  a_posusbfind->blSurpriseRemoval = true;
}

// Reading changes the record: a raised flag is used up and costs one count until the countdown
// reaches 0. With a countdown of 2, the first two reports each return false with *a_pblReported
// true, and the third returns true. A call without a new report in between returns false and costs
// nothing.
bool COsDeviceList::GetSurpriseRemoval(OsUsbFind* a_posusbfind, bool* a_pblReported) {
  if (!a_posusbfind) return false;
  if (a_pblReported) *a_pblReported = false;
  if (!a_posusbfind->blSurpriseRemoval) return false;
  // The flag stays raised on this path, so later calls keep returning true until
  // SetSurpriseRemoval clears it. A configured countdown of 0 makes the very first report count.
  if (a_posusbfind->iSurpriseCountdown <= 0) return true;
  a_posusbfind->blSurpriseRemoval = false;
  if (a_pblReported) *a_pblReported = true;
  a_posusbfind->iSurpriseCountdown--;
  return false;
}
