// What the machine preset and the window presets share: their lists hold
// the presets that fit the model's sheet, the user sizes among them, and the
// presets taller than the adjusted sheet height drop out of the current list.
#ifndef DB_RULE_PRESETS_H
#define DB_RULE_PRESETS_H

#include "db/db_cdbenum.h"

namespace dbrule::presets {

const int kNone = 1;
const int kUserFirst = 75;
const int kUserLast = 84;

// Builds the default list of a preset setting for the model and returns the
// locale's default preset.
int BuildDefaultList(CDbEnum* a_pdbenum);
// Whether custom frames are allowed: the machine preset offers "none".
bool CustomSizesAllowed();
// Whether a preset gives a frame: "none" keeps the frame, any other preset
// must have a width and a height (an unknown preset or a user size that is
// no longer defined has neither).
bool HasSize(int a_iPreset);
// The validation the two preset settings share: a preset without a size is
// refused (4) before the frame could take a width or height of 0.
EOSSTS ValidatePreset(CDbEnum* a_pdbenum, int a_iWindow, int a_iValue);
// Whether the host may place a cropping box in that mode.
bool BoxAllowed(int a_iMode);
// The datum of a window setting in another datum's window and bin.
CDbDatum* InWindowOf(CDbDatum* a_pdbdatum, EDBID a_edbid);

}  // namespace dbrule::presets

#endif
