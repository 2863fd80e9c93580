// What the machine preset and the window presets share: their lists hold
// the presets that fit the model's sheet, the user sizes among them, and the
// presets taller than the adjusted sheet height drop out of the current list.
#ifndef DB_ID_PRESETS_H
#define DB_ID_PRESETS_H

#include "db/db_cdbenum.h"

namespace dbpresets {

const int kNone = 1;
const int kUserFirst = 75;
const int kUserLast = 84;

// Builds the default list of a preset setting for the model and returns the
// locale's default preset.
int BuildDefaultList(CDbEnum* a_pdbenum);
// Whether custom frames are allowed: the machine preset offers "none".
bool CustomSizesAllowed();
// Whether the host may place a cropping box in that mode.
bool BoxAllowed(int a_iMode);
// The datum of a window setting in another datum's window and bin.
CDbDatum* InWindowOf(CDbDatum* a_pdbdatum, EDBID a_edbid);

}  // namespace dbpresets

#endif
