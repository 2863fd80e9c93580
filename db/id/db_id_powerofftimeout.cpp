/*
 * Opens the time-out only while its switch allows it, and redirects the time on output for some
 * flatbed scans.
 */
#include "db/id/db_id_powerofftimeout.h"

#include <cstdio>

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CPOWEROFFTIMEOUT::FixAccess() {
  // Only a model that has the switch can turn the time-out off; without it the time-out stays
  // writable.
  bool switchedOff = Db()->IsIdSupported(DB_ID_POWEROFFTIMEOUTENABLED) &&
                     Read(DB_ID_POWEROFFTIMEOUTENABLED, DB_BIN_MACHINE) != DB_ID_POWEROFFTIMEOUTENABLED_ENUM_TRUE;
  SetAccess(switchedOff ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CPOWEROFFTIMEOUT::FixCurrent() {
  if (Changed(DB_ID_POWEROFFTIMEOUTENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

void CPOWEROFFTIMEOUT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* db = Db();
  // With an energy-star setting, or without a flatbed scan, the time goes out in the normal way.
  if (db->NeedScanFromFlatbed(false) && !db->IsIdSupported(DB_ID_ENERGYSTAR)) {
    char text[32];
    snprintf(text, sizeof text, "%d", (int)a_lValue);
    CDbDatum::MakeXml((long)text, a_edbdevicedata, "lowpowermodetimeout");
    CDbDatum::MakeXml((long)"0", a_edbdevicedata, "powerofftimeout");
    return;
  }
  CDbRange::MakeXml(a_lValue, a_edbdevicedata);
}
