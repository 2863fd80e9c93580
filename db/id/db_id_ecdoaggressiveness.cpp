/*
 * Ties the dropout strength's access to the entry chosen in the same bin. FixAccess handles the
 * early exits and gathers the facts, SetFixAccess turns them into an access, and MakeXml depends
 * on the result.
 */
#include "db/id/db_id_ecdoaggressiveness.h"

#include <cstring>

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS SetFixAccess(CDatabase* a_pdatabase, CECDOAGGRESSIVENESS* a_pdatum, EDBBIN a_edbbin,
                    bool a_blSelectedIsMultiColour, bool a_blAnyMultiColour) {
  EDBACCESS access = DB_ACCESS_READWRITEHIDDEN;
  // Order matters: "none" hides the strength whatever the table holds; another single-colour
  // choice shows it disabled only if some entry is multiple-colour.
  if (Read(DB_ID_ECDO, a_edbbin) == DB_ID_ECDO_ENUM_NONE)
    access = DB_ACCESS_READWRITEHIDDEN;
  else if (a_blSelectedIsMultiColour)
    access = DB_ACCESS_READWRITE;
  else if (a_blAnyMultiColour)
    access = DB_ACCESS_DISABLED;
  (void)a_pdatabase;
  return SetAccessMarked(a_pdatum, access);
}

EOSSTS CECDOAGGRESSIVENESS::FixAccess() {
  if (DropoutAccessDecided(this)) return OS_STS_SUCCESS;
  if (!DropoutValuesLoaded()) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  const DbEcdoEntry* table = Db()->DeviceGetEcdoHeader()->aentry;
  bool selectedIsMultiColour = Db()->IsEcdoMultipleColor(Read(DB_ID_ECDO, GetBin()));
  bool anyMultiColour = selectedIsMultiColour;
  // Skipped when the chosen entry already answers the question; otherwise it stops at the first
  // match or unnamed record.
  for (int i = 0; i < DB_ECDO_ENTRIES && table[i].szName[0] && !anyMultiColour; i++)
    anyMultiColour = strcmp(table[i].szType, "vmcdo") == 0;
  return SetFixAccess(Db(), this, GetBin(), selectedIsMultiColour, anyMultiColour);
}

EOSSTS CECDOAGGRESSIVENESS::FixCurrent() {
  if (DropoutChoiceChanged(GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}

void CECDOAGGRESSIVENESS::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  // A hidden or disabled strength is not sent.
  if (GetAccess() == DB_ACCESS_READWRITE) CDbRange::MakeXml(a_lValue, a_edbdevicedata);
}
