// What the settings that depend on the cropping mode share: the mode of
// their own bin, and whether a change of the mode in the running pass
// counts for a datum (a change in another bin counts only when long paper
// is entered or left).
#ifndef DB_RULE_CROPPING_H
#define DB_RULE_CROPPING_H

#include "db/db_cdbdatum.h"

namespace dbrule::cropping {

// The cropping mode of the datum's window and bin.
int ModeOf(CDbDatum* a_pdbdatum);
// The changed cropping mode when it counts for the datum, else null.
CDbDatum* ChangedMode(CDbDatum* a_pdbdatum);
// Whether the changed datum is an automatic edge fill of the datum's bin.
bool AutomaticFillChosen(CDbDatum* a_pdbdatum);
// Whether a preview crops the datum's bin with the whole sheet (fixed).
bool PreviewIsFixed(CDbDatum* a_pdbdatum);

}  // namespace dbrule::cropping

#endif
