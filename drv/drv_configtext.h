// A text of the database's model configuration, empty when the key is
// absent: the store answers null for a key it does not hold.
#ifndef DRV_CONFIGTEXT_H
#define DRV_CONFIGTEXT_H

#include "db/db_cdbconfig.h"

class CDatabase;

const char* DrvConfigText(CDatabase* a_pdatabase, const char* a_szKey,
                          EDBCONFIGTARGET a_etarget = DB_CONFIG_TARGET_SCANNER);

#endif
