/*
 * Takes access and reactions from the left side and default and output from the top, using the
 * sheet width. The false height flag keeps the cap by physical height away from this band.
 */
#include "db/id/db_id_imageedgeright.h"

#include "db/id/db_id_imageedgeleft.h"
#include "db/id/db_id_imageedgetop.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CIMAGEEDGERIGHT::FixAccess() { return CIMAGEEDGELEFT::SideAccess(this); }

EOSSTS CIMAGEEDGERIGHT::FixCurrent() { return CIMAGEEDGELEFT::SideCurrent(this, false); }

EOSSTS CIMAGEEDGERIGHT::FixDefault() { return CIMAGEEDGETOP::EdgeDefault(this, "sheetwidth", false); }

void CIMAGEEDGERIGHT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CIMAGEEDGETOP::EdgeMakeXml(this, a_lValue, a_edbdevicedata, "sheetwidth");
}
