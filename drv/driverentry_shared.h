// What the entry points share: the state DataEntry reads of DriverEntry,
// and the answers every entry gives while closed and when it ends.
#ifndef DRV_DRIVERENTRY_SHARED_H
#define DRV_DRIVERENTRY_SHARED_H

class CDevData;

// The driver's device data, published by the device facade while the
// driver is open, for DataEntry to borrow.
extern CDevData* s_pdevdataDriverEntry;
// DataEntry made device data of its own: DriverEntry then never opens.
extern bool s_blDataEntryUsedFirst;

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
