/*
 * Swaps only the value sent, judging by the stored mode rather than the argument.
 */
#include "db/id/db_id_blankpagemode.h"

void CBLANKPAGEMODE::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDbEnum::MakeXml(GetCurrentLong() == DB_ID_BLANKPAGEMODE_ENUM_SIZE ? (long)DB_ID_BLANKPAGEMODE_ENUM_NONE : a_lValue,
                   a_edbdevicedata);
}
