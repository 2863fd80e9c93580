/*
 * Borrows access and reactions from the left side, default and output from the top. Unlike left
 * and right it passes true for the height flag, which brings in the cap by physical sheet height.
 */
#include "db/id/db_id_imageedgebottom.h"

#include "db/id/db_id_imageedgeleft.h"
#include "db/id/db_id_imageedgetop.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CIMAGEEDGEBOTTOM::FixAccess() { return CIMAGEEDGELEFT::SideAccess(this); }

EOSSTS CIMAGEEDGEBOTTOM::FixCurrent() { return CIMAGEEDGELEFT::SideCurrent(this, true); }

EOSSTS CIMAGEEDGEBOTTOM::FixDefault() { return CIMAGEEDGETOP::EdgeDefault(this, "sheetheight", true); }

void CIMAGEEDGEBOTTOM::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CIMAGEEDGETOP::EdgeMakeXml(this, a_lValue, a_edbdevicedata, "sheetheight");
}
