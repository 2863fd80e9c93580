// The settings in force at the end of a scan job, as the scan history
// stores them: an attribute byte per setting (container type, value width,
// camera bins) and the compact snapshot of the current values that the
// attribute bytes let a reader take apart again.
#ifndef DEV_HISTORYSNAPSHOT_H
#define DEV_HISTORYSNAPSHOT_H

#include <string>

#include "dev/dev_historyformat.h"

class CDatabase;

namespace devhistory {

// One attribute byte per setting id (index 0 unused).
struct Attributes {
  unsigned char au8[kHighestId + 1];
};

// Works out the attribute bytes of every supported setting a snapshot may hold.
void ComputeAttributes(CDatabase* a_pdatabase, Attributes* a_pattributes);

// The attributes table text: "<db>", one item per setting with a non-zero
// attribute byte, "</db>".
std::string AttributesTableText(const Attributes& a_attributes);

// The snapshot of the current values, with the sorter's part when it fits
// beside them in kSnapshotMax bytes (else without it, its flag clear).
// False, with the snapshot empty, when the settings alone do not fit.
bool BuildSnapshot(CDatabase* a_pdatabase, const Attributes& a_attributes, std::string* a_psnapshot);

}  // namespace devhistory

#endif
