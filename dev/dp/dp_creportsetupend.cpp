/*
 * Stores the setup's closing message through DpStoreDeviceMessage, which it shares with
 * CReportMessage, adding its own failure text.
 */
#include "dev/dp/dp_creportsetupend.h"

#include "dev/dp/dp_creportmessage.h"

EOSSTS CReportSetupEnd::EnterReportsetupend(OsXmlCallback* a_posxmlcallback) {
  return DpStoreDeviceMessage(a_posxmlcallback, "Fail to set the <reportsetupend>");
}
DP_TWIN(CReportSetupEnd, EnterReportsetupend)
