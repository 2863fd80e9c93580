/*
 * Makes and destroys the bare device-access body and passes plug-and-play calls from the COsUsb
 * handle through the body to the list. The list hangs off the state record: queries build it on
 * first use, while adding and removing need one that is already there. Handle methods check for a
 * body before using it.
 */
#include "os/os_cosusbimpl.h"

#include <cstdlib>
#include <new>

#include "os/os_copenusb.h"
#include "os/os_coslog.h"
#include "os/os_cosusb.h"
#include "os/os_cosusbpnplist.h"

// The state record comes from the general heap, not the tracked allocator:
// a facade may outlive the platform services of a device library's host.
OsUsbState* OsUsbNewState() { return new (std::nothrow) OsUsbState(); }

// The record may be null when memory is short. The list methods use it unchecked, so ask IsValid
// first.
COsUsbImpl::COsUsbImpl() : m_pstate(OsUsbNewState()) {}

COsUsbImpl::~COsUsbImpl() {
  if (!m_pstate) return;
  // The teardown runs while the record still exists; the delete must stay last.
  Destructor(true);
  delete m_pstate;
}

// Made on first need by the operations that only read the list.
COsUsbPnpList* COsUsbImpl::PnpList() {
  if (m_pstate->posusbpnplist) return m_pstate->posusbpnplist;
  COsUsbPnpList* plist = new (std::nothrow) COsUsbPnpList(m_pstate->posusb, nullptr, nullptr);
  // A list that did not open is dropped and never stored, so the next query tries again.
  if (plist && !plist->IsOpen()) {
    delete plist;
    plist = nullptr;
  }
  if (!plist) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return nullptr;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)plist, (int)sizeof(*plist), "COsUsbPnpList");
  m_pstate->posusbpnplist = plist;
  return plist;
}

EOSSTS COsUsbImpl::PnpAdd(const char* a_szEntry) {
  // Unlike the queries, an add does not create the list.
  if (!m_pstate->posusbpnplist) {
    OSLOG(OS_LOG_ERROR, "PnpAdd called at a bad time...");
    return OS_STS_FAIL;
  }
  return m_pstate->posusbpnplist->Add(a_szEntry, nullptr, false);
}

void COsUsbImpl::PnpRemove() {
  if (!m_pstate->posusbpnplist) {
    OSLOG(OS_LOG_ERROR, "Remove called at a bad time...");
    return;
  }
  m_pstate->posusbpnplist->Remove();
}

EOSSTS COsUsbImpl::PnpGetSerialNumbers(char* a_szBuffer, size_t a_size) {
  COsUsbPnpList* plist = PnpList();
  // OS_STS_BUSY here means that no list could be made.
  return plist ? plist->PnpGetSerialNumbers(a_szBuffer, a_size) : OS_STS_BUSY;
}

EOSSTS COsUsbImpl::IsResourceAvailable(const char* a_szDeviceFileName) {
  COsUsbPnpList* plist = PnpList();
  return plist ? plist->IsResourceAvailable(a_szDeviceFileName) : OS_STS_BUSY;
}

// ---------------------------------------------------------------------------
// The handle: every operation reaches the body or reports its absence.

EOSSTS COsUsb::PnpAdd(const char* a_szEntry) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "usb>>> m_posusbimpl is null...", OS_STS_BUSY);
  return m_posusbimpl->PnpAdd(a_szEntry);
}

void COsUsb::PnpRemove() {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "usb>>> m_posusbimpl is null...");
  m_posusbimpl->PnpRemove();
}

EOSSTS COsUsb::PnpGetSerialNumbers(char* a_szBuffer, size_t a_size) {
  // A missing body gives OS_STS_FAIL here and in GnuGetInfo, but OS_STS_BUSY in PnpAdd and
  // IsResourceAvailable.
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->PnpGetSerialNumbers(a_szBuffer, a_size);
}

EOSSTS COsUsb::IsResourceAvailable(const char* a_szDeviceFileName) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "usb>>> m_posusbimpl is null...", OS_STS_BUSY);
  return m_posusbimpl->IsResourceAvailable(a_szDeviceFileName);
}

EOSSTS COsUsb::GnuGetInfo(unsigned long a_handle, unsigned long a_devid, OsUsbInfo* a_info) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->GnuGetInfo(a_handle, a_devid, a_info);
}
