// What the entry points share: the driver's device data that DataEntry
// borrows, the services that the entries hold, and the answers every entry
// gives while closed and when it ends.
#ifndef DRV_DRIVERENTRY_SHARED_H
#define DRV_DRIVERENTRY_SHARED_H

#include <string>

class CDevData;

// The driver's device data lent to DataEntry (driverentry_devdatalend.cpp).
// DriverEntry's side: whether DataEntry made device data of its own first
// (then the driver never opens); lending what its device facade made, after
// each task; withdrawing it before the close, which returns once no
// DataEntry call is inside it.
bool DrvDataEntryUsedFirst();
void DrvDevDataLend(CDevData* a_pdevdata);
void DrvDevDataWithdraw();
// DataEntry's side: the device data lent, with the caller counted inside it
// and its loan's number; null when none is lent, which marks DataEntry as
// making its own (undone when it could not be made).  A later call enters
// the loan again, false once it was withdrawn; each entry is left once.
CDevData* DrvDevDataBorrow(unsigned long* a_pu64Loan);
void DrvDataEntryOwnFailed();
bool DrvDevDataEnter(unsigned long a_u64Loan);
void DrvDevDataLeave();

// The log collector's hold on the platform services, beside the count of
// the other entries (driverentry_services.cpp): the hold starts the
// services, making no layout folders, when none run; the release stops them
// when nothing else holds them.
void DrvCollectorServicesHold();
void DrvCollectorServicesRelease();
// The resource compiler's hold for one call: it starts the services with
// its own description when none run, else joins them; the release stops
// them when nothing else holds them.
void DrvDbcServicesHold(const char* a_szDescription);
void DrvDbcServicesRelease();

// Each calling thread's copy of its last reply from one entry point: another
// thread's call may overwrite what the entry itself keeps.
const char* DrvThreadReply(std::string* a_pszCopy, const char* a_szReply);

// Room of the copy that outlives the object of a destroying call.
const unsigned long DRV_REPLY_COPY_SIZE = 1024;

// A closed entry point: interfaceclose is answered success, interfaceopen
// takes a services reference (true), anything else is answered fail.
bool DrvOpenClosedEntry(const char* a_szTask, const char** a_pszReply);
// Logs the message and answers fail.
const char* DrvRefuseNullTask(const char* a_szMessage);
// An open whose object could not be made gives its reference back.
const char* DrvRefuseOpen();
// The reply of a task that did not end the object; fail for none.
const char* DrvReplyOrFail(const char* a_szReply, const char* a_szNullMessage);
// The reply of a destroying call, copied before its object goes; a reply
// that does not fit leaves the previous copy, none is answered success.
const char* DrvCopyDestroyReply(char* a_szCopy, const char* a_szReply, const char* a_szNullMessage);

const char* DestroyDevData(const char* a_szReply, CDevData** a_ppdevdata);

#endif
