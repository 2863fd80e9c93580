// The rules the barcode settings share.  Barcode settings exist per camera
// bin; the two bins of one side (bitonal and colour) are kept equal, and the
// search region is kept inside the usable sheet.
#ifndef DB_RULE_BARCODE_H
#define DB_RULE_BARCODE_H

#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"

namespace dbrule {

// The model has a feeder list under the key (a list has no key of its own:
// it exists with its first word).
bool BarcodeListed(const char* a_szKey);

// The model lists symbologies of its own (a word other than "none").
bool BarcodeTypesListed();

// Barcode reading is available: listed types, or a usable type of the
// image-processing component.
bool BarcodeAvailable();

// Barcode reading is supported and on in the datum's own window and bin.
bool BarcodeOn(CDbDatum* a_pdbdatum);

// Read-write while barcode reading is on, disabled otherwise.
EOSSTS BarcodeAccess(CDbDatum* a_pdbdatum);

// As above, but read-write-disabled when the model has no list of its own
// under the key and the component's list stands in.
EOSSTS BarcodeListAccess(CDbDatum* a_pdbdatum, const char* a_szKey);

// Read-write while barcode reading is on and searches a partial document.
EOSSTS BarcodeRegionAccess(CDbDatum* a_pdbdatum);

// The setting that started the pass has this id and sits in the other bin
// of this datum's side.
bool BarcodeChangedOnSameSide(CDbDatum* a_pdbdatum, int a_edbid);

// The setting that started the pass has this id in this bin or the other
// bin of its side.
bool BarcodeChangedOnSide(CDbDatum* a_pdbdatum, int a_edbid);

// Take the value of the setting that started the pass.
EOSSTS BarcodeCopyChanged(CDbDatum* a_pdbdatum);

// The list of a search mode or type: the model's own list under the key, or
// the component's list (read-write-disabled); empty makes it unsupported.
EOSSTS BarcodeListDefault(CDbEnum* a_pdbenum, const char* a_szKey, int a_iLast, bool a_blOrdered);

// The default range of one region setting from the sheet and usable height.
EOSSTS BarcodeRegionDefault(CDbRange* a_pdbrange);

// Keep the region inside the usable sheet along this setting's axis
// (height: vertical, width: horizontal).
EOSSTS BarcodeFitRegion(CDbRange* a_pdbrange);

// The change-pass reactions of a region setting: its access follows the
// switch and the search area; an offset takes the other bin's offset of its
// side, an extent is fitted when it or its offset changes on its side or
// the usable height changes.
EOSSTS BarcodeRegionCurrent(CDbRange* a_pdbrange);

// Make the target bin's symbology set the source bin's, in its order.
EOSSTS BarcodeCopySelection(int a_edbbinSource, int a_edbbinTarget);

}  // namespace dbrule

#endif
