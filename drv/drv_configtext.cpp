// A text of the model configuration, never null.
#include "drv/drv_configtext.h"

#include "db/db_cdatabase.h"

const char* DrvConfigText(CDatabase* a_pdatabase, const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  const char* text = a_pdatabase ? a_pdatabase->ConfigGetString(a_szKey, a_etarget) : nullptr;
  return text ? text : "";
}
