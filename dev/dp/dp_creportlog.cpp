/*
 * Collects a log report into the DeviceLog that DpDeviceLog yields for the callback; without one,
 * the handlers that read content succeed and store nothing. EnterReportlog resets the index, the
 * used-byte count and the record's offsets, so it has to run before the data files are handled.
 * The index grows as each datafile element ends, and by it the filename handler sends the first
 * name to szFileName and later ones through AddDataFileName into the names buffer.
 */
#include "dev/dp/dp_creportlog.h"

#include <cstdlib>
#include <cstring>

#include "dev/dev_types.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

EOSSTS CReportLog::EnterReportlog(OsXmlCallback* a_posxmlcallback) {
  m_i64Index = -1;
  m_u64Used = 0;
  DeviceLog* log = DpDeviceLog(a_posxmlcallback);
  if (!log) return OS_STS_SUCCESS;
  if (log->pData && log->iDataCapacity > 0) memset(log->pData, 0, (size_t)log->iDataCapacity);
  // An offset of -1 marks a slot without a name, since 0 is the valid offset of the first stored
  // name.
  for (int& offset : log->aiDataFileOffset) offset = -1;
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportLog, EnterReportlog)

DP_ACCEPT(CReportLog, ExitReportlog)

EOSSTS CReportLog::EnterReportlogLogtype(OsXmlCallback* a_posxmlcallback) {
  if (DeviceLog* log = DpDeviceLog(a_posxmlcallback)) DpCopy(log->szName, a_posxmlcallback);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportLog, EnterReportlogLogtype)

EOSSTS CReportLog::EnterReportlogFilename(OsXmlCallback* a_posxmlcallback) {
  if (DeviceLog* log = DpDeviceLog(a_posxmlcallback)) {
    DpCopy(log->szFileName, a_posxmlcallback);
    log->iDataSize = 0;
  }
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportLog, EnterReportlogFilename)

EOSSTS CReportLog::ExitReportlogDatafile(OsXmlCallback* /*a_posxmlcallback*/) {
  // Counting at the end of the element keeps the index at -1 for the whole first datafile; it is 0
  // during the second, whose name takes slot 0 of aiDataFileOffset.
  m_i64Index++;
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportLog, ExitReportlogDatafile)

EOSSTS CReportLog::AddDataFileName(DeviceLog* a_pdevicelog, const char* a_szName) {
  if (a_pdevicelog->iDataCapacity < DP_LOG_NAMES_SIZE) {
    OsMemFree(a_pdevicelog->pData);
    // Pointer and capacity are cleared before the allocation, so a failure leaves an empty buffer
    // and not a freed pointer.
    a_pdevicelog->pData = nullptr;
    a_pdevicelog->iDataCapacity = 0;
    a_pdevicelog->pData = static_cast<char*>(OsMemAlloc(DP_LOG_NAMES_SIZE));
    if (!a_pdevicelog->pData) {
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed ...");
      return OS_STS_FAIL;
    }
    a_pdevicelog->iDataCapacity = DP_LOG_NAMES_SIZE;
  }
  if (m_i64Index >= DEV_LOG_DATAFILES) {
    OSLOG(OS_LOG_PROGRAM, "Array overflow for the enumeration %lld...", (long long)m_i64Index);
    return OS_STS_FAIL;
  }
  const size_t length = strlen(a_szName);
  // The name and its terminator must fit in 65,535 bytes, one less than the buffer: with 65,530
  // used, a name of 4 characters fits and one of 5 is refused.
  if (length + m_u64Used + 1 > DP_LOG_NAMES_SIZE - 1) {
    OSLOG(OS_LOG_PROGRAM, "File name Array overflow for the enumeration %lld...", (long long)m_i64Index);
    return OS_STS_FAIL;
  }
  memcpy(a_pdevicelog->pData + m_u64Used, a_szName, length);
  a_pdevicelog->pData[m_u64Used + length] = 0;
  a_pdevicelog->aiDataFileOffset[m_i64Index] = (int)m_u64Used;
  // Names of 3 and 5 characters get the offsets 0 and 4, and the count ends at 10.
  m_u64Used += length + 1;
  return OS_STS_SUCCESS;
}

EOSSTS CReportLog::EnterReportlogDatafileFilename(OsXmlCallback* a_posxmlcallback) {
  DeviceLog* log = DpDeviceLog(a_posxmlcallback);
  if (!log) return OS_STS_SUCCESS;
  if (m_i64Index < 0) {
    DpCopy(log->szFileName, a_posxmlcallback);
    return OS_STS_SUCCESS;
  }
  return AddDataFileName(log, DpContent(a_posxmlcallback));
}
DP_TWIN(CReportLog, EnterReportlogDatafileFilename)

EOSSTS CReportLog::EnterReportlogDatafileDatasize(OsXmlCallback* a_posxmlcallback) {
  if (DeviceLog* log = DpDeviceLog(a_posxmlcallback)) log->iDataSize = atoi(DpContent(a_posxmlcallback));
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportLog, EnterReportlogDatafileDatasize)

DP_ACCEPT(CReportLog, EnterReportlogDatafileDataoffset)
