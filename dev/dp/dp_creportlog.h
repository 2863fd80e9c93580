// A log report: the log's type and its data files.  The first data file
// (or the single file) becomes the log record's file name; the second to
// the 97th are kept, NUL-terminated, in the record's names buffer.
#ifndef DP_CREPORTLOG_H
#define DP_CREPORTLOG_H

#include <cstdint>

#include "dev/dp/dp_creport.h"

class CReportLog {
 public:
  DP_HANDLER(CReportLog, EnterReportlog);
  DP_HANDLER(CReportLog, ExitReportlog);
  DP_HANDLER(CReportLog, EnterReportlogLogtype);
  DP_HANDLER(CReportLog, EnterReportlogFilename);
  DP_HANDLER(CReportLog, ExitReportlogDatafile);
  DP_HANDLER(CReportLog, EnterReportlogDatafileFilename);
  DP_HANDLER(CReportLog, EnterReportlogDatafileDatasize);
  DP_HANDLER(CReportLog, EnterReportlogDatafileDataoffset);

 private:
  EOSSTS AddDataFileName(DeviceLog* a_pdevicelog, const char* a_szName);

  int64_t m_i64Index = -1;
  uint64_t m_u64Used = 0;
};

// The size of the names buffer of further data files.
const int DP_LOG_NAMES_SIZE = 65536;

#endif
