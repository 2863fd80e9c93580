/*
 * Picks the default unit from the locale and lets the "ForceUnits" setting override it.
 */
#include "db/id/db_id_units.h"

#include <strings.h>

#include "db/id/rule/db_rule.h"
#include "os/os_coslocale.h"

namespace {

const int kInches = 1;
const int kCentimeters = 2;
const int kMetric = 1;

}  // namespace

EOSSTS CUNITS::FixDefault() {
  const char* forced = g_poscfg ? g_poscfg->Get("dsIdentity", "ForceUnits") : nullptr;
  int units = COsLocale::GetMeasurement() == kMetric ? kCentimeters : kInches;
  // Case is ignored, and a text that is neither of the two names leaves the locale's choice in
  // place.
  if (forced && strcasecmp(forced, "inches") == 0) units = kInches;
  if (forced && strcasecmp(forced, "centimeters") == 0) units = kCentimeters;
  SetDefaultLong(units);
  FixDefaultReset();
  return OS_STS_SUCCESS;
}
