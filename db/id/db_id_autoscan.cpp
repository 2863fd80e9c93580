/*
 * Adds no rule of its own; the defaults are those of CDbEnum.
 */
#include "db/id/db_id_autoscan.h"

EOSSTS CAUTOSCAN::FixDefault() { return CDbEnum::FixDefault(); }
