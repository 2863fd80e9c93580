// The rules the four frame settings (height, width, x and y offset) share,
// told apart by their id: the default from the model's sheet and the
// locale's preset, the access from the cropping mode, the reactions to
// presets, long paper and the sheet height, the validation of the offsets
// against the turned frame, and the clipped frame sent to the device.
#ifndef DB_RULE_FRAME_H
#define DB_RULE_FRAME_H

#include "db/db_cdbrange.h"

namespace dbrule::frame {

EOSSTS FixDefault(CDbRange* a_pdbrange);
EOSSTS FixAccess(CDbRange* a_pdbrange);
EOSSTS FixCurrent(CDbRange* a_pdbrange);
// The turned frame with the proposed offset must lie on the sheet.
EOSSTS ValidateOffset(CDbRange* a_pdbrange, int a_iWindow, int a_iValue);
// The value the device gets for the frame; the given one is never sent.
long DeviceValue(CDbRange* a_pdbrange, unsigned int a_edbdevicedata);

}  // namespace dbrule::frame

#endif
