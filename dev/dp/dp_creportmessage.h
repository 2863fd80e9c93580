// A message of the device: kept in the database's device message buffer.
#ifndef DP_CREPORTMESSAGE_H
#define DP_CREPORTMESSAGE_H

#include "dev/dp/dp_creport.h"

class CReportMessage {
 public:
  DP_HANDLER(CReportMessage, EnterReportMessage);
};

// Stores the element's content in the device message buffer; 1 (logged with
// the message given) when it cannot be stored.
EOSSTS DpStoreDeviceMessage(OsXmlCallback* a_posxmlcallback, const char* a_szFailure);

#endif
