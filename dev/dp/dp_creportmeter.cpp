/*
 * Handles the meter elements of a report. The first-scan meter goes to DpMeterFirstScan, while the
 * DP_METER macro generates a handler for each of the others, which hands its own id to DpApply
 * with the form DP_FORM_DEVICENUMBER. The names must match those in DP_REPORTMETER_ELEMENTS, from
 * which the class declares its handlers.
 */
#include "dev/dp/dp_creportmeter.h"

DP_ACCEPT(CReportMeter, EnterReportmeter)
DP_ACCEPT(CReportMeter, ExitReportmeter)

EOSSTS CReportMeter::EnterReportmeterMeterfirstscan(OsXmlCallback* a_posxmlcallback) {
  return DpMeterFirstScan(a_posxmlcallback);
}
DP_TWIN(CReportMeter, EnterReportmeterMeterfirstscan)

#define DP_METER(name, id)                                                       \
  EOSSTS CReportMeter::EnterReportmeter##name(OsXmlCallback* a_posxmlcallback) { \
    return DpApply(a_posxmlcallback, DP_FORM_DEVICENUMBER, id, nullptr);         \
  }                                                                              \
  DP_TWIN(CReportMeter, EnterReportmeter##name)

DP_METER(Meterlampfront, DB_ID_METERLAMPFRONT)
DP_METER(Meterlamprear, DB_ID_METERLAMPREAR)
DP_METER(Meterpagecount, DB_ID_METERPAGECOUNT)
DP_METER(Meterpower, DB_ID_METERPOWER)
DP_METER(Meterrearexit, DB_ID_METERREAREXIT)
DP_METER(Metertransport, DB_ID_METERTRANSPORT)
DP_METER(Metertray, DB_ID_METERTRAY)
