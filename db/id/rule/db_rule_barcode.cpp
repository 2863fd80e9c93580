/*
 * Decides the access, default lists and ranges of the barcode settings and their reactions to a
 * change pass. Related settings are looked up in the datum's own window and bin through Beside,
 * and the result is written to the datum passed in. BarcodeRegionCurrent directs a region setting
 * to an access update, a copy from the other bin of its side or a fit to the sheet. Much of this
 * depends on the datum that started the pass and on whether a profile is loading, so the same call
 * can act differently from one pass to the next.
 */
#include "db/id/rule/db_rule_barcode.h"

#include <algorithm>
#include <cstring>

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

namespace dbrule {

namespace {
const char kTypes[] = "barcodetype";
const char kComponentTypes[] = "zibro_barcodetype";
const char kSearchArea[] = "barcodesearcharea";

// Null counts as unsupported, so the result of a lookup can be passed in directly.
bool Supported(CDbDatum* a_pdbdatum) { return a_pdbdatum && a_pdbdatum->GetAccess() != DB_ACCESS_UNDEFINED; }

// A setting of this datum's window and bin, window 0 standing in.
CDbDatum* Beside(CDbDatum* a_pdbdatum, int a_edbid) {
  return CDbDatum::DbDatumFind(a_pdbdatum->GetWindow(), a_edbid, a_pdbdatum->GetBin());
}

bool ProfileLoading() { return CDbDatum::TestDbState(DB_STATE_PROFILELOAD); }

int SheetMax(const char* a_szKey) { return (int)Db()->ConfigRangeGetMax(a_szKey, DB_CONFIG_TARGET_SCANNER); }

// The usable sheet height: the height adjustment while it is offered and no
// profile is being applied, the model's sheet otherwise.
int UsableHeight() {
  CDbDatum* adjust = Db()->Find(DB_ID_PHYSICALHEIGHTADJUST);
  if (Supported(adjust) && !ProfileLoading()) return adjust->GetCurrentLong();
  return SheetMax("sheetheight");
}

int MinimumOf(CDbDatum* a_pdbdatum) {
  // The container type must be tested before the cast below, which is valid only for a range.
  // Other datums give 0, so nothing is subtracted for them in the offset limits.
  if (!Supported(a_pdbdatum) || a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_RANGE) return 0;
  return static_cast<CDbRange*>(a_pdbdatum)->GetMin();
}

// A usable component type: offered for the feeder and, on a model with a
// flatbed, for the flatbed too.
bool ComponentTypes() {
  bool flatbed = HasKey("modeldirectoryflatbed");
  for (const char* word = Db()->ConfigEnumGetFirst(kComponentTypes, DB_CONFIG_TARGET_ADF); word;
       word = Db()->ConfigEnumGetNext(kComponentTypes, word, DB_CONFIG_TARGET_ADF)) {
    if (strcmp(word, "none") == 0) continue;
    // With a flatbed, a word listed only for the feeder does not count, and the search goes on to
    // the next word.
    if (!flatbed || Db()->ConfigEnumExists(kComponentTypes, word, DB_CONFIG_TARGET_FLATBED)) return true;
  }
  return false;
}

// Spreading to the other windows reaches only the shared fallback datum for
// a camera setting, so it is kept for the model's pass order alone.
void SpreadToWindows(CDbDatum* a_pdbdatum) {
  for (int window = 1; window < CDbDatum::GetWindowCount(); window++) {
    CDbDatum* other = CDbDatum::DbDatumFindQuick(window, a_pdbdatum->GetId(), a_pdbdatum->GetBin());
    // The lookup can return the shared datum of another window; the window test keeps that one
    // from being written.
    if (other && other != a_pdbdatum && other->GetWindow() == window) other->SetCurrentLong(a_pdbdatum->GetCurrentLong());
  }
}
}  // namespace

bool BarcodeListed(const char* a_szKey) { return dbrule::ConfigEnumGetFirstExists(a_szKey, DB_CONFIG_TARGET_ADF); }

bool BarcodeTypesListed() {
  for (const char* word = Db()->ConfigEnumGetFirst(kTypes, DB_CONFIG_TARGET_ADF); word;
       word = Db()->ConfigEnumGetNext(kTypes, word, DB_CONFIG_TARGET_ADF))
    if (strcmp(word, "none") != 0) return true;
  return false;
}

bool BarcodeAvailable() { return BarcodeTypesListed() || ComponentTypes(); }

bool BarcodeOn(CDbDatum* a_pdbdatum) {
  return dbrule::Holds(Beside(a_pdbdatum, DB_ID_BARCODEENABLE), DB_ID_BARCODEENABLE_ENUM_TRUE);
}

EOSSTS BarcodeAccess(CDbDatum* a_pdbdatum) {
  a_pdbdatum->SetAccess(BarcodeOn(a_pdbdatum) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS BarcodeListAccess(CDbDatum* a_pdbdatum, const char* a_szKey) {
  if (!BarcodeOn(a_pdbdatum)) {
    a_pdbdatum->SetAccess(DB_ACCESS_DISABLED);
    return OS_STS_SUCCESS;
  }
  bool own = BarcodeListed(a_szKey);
  a_pdbdatum->SetAccess(own ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS BarcodeRegionAccess(CDbDatum* a_pdbdatum) {
  bool partial =
      dbrule::Holds(Beside(a_pdbdatum, DB_ID_BARCODESEARCHAREA), DB_ID_BARCODESEARCHAREA_ENUM_PARTIALDOCUMENT);
  a_pdbdatum->SetAccess(BarcodeOn(a_pdbdatum) && partial ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

bool BarcodeChangedOnSameSide(CDbDatum* a_pdbdatum, int a_edbid) {
  CDbDatum* modified = CDbDatum::GetModified();
  // A change in this datum's own bin is excluded because the datum already holds the new value and
  // has nothing to copy.
  if (!modified || modified->GetId() != a_edbid || modified->GetBin() == a_pdbdatum->GetBin()) return false;
  return CDbDatum::GetBinSameSide(a_pdbdatum->GetBin()) == modified->GetBin();
}

bool BarcodeChangedOnSide(CDbDatum* a_pdbdatum, int a_edbid) {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified || modified->GetId() != a_edbid) return false;
  return modified->GetBin() == a_pdbdatum->GetBin() || BarcodeChangedOnSameSide(a_pdbdatum, a_edbid);
}

EOSSTS BarcodeCopyChanged(CDbDatum* a_pdbdatum) {
  // Needs a running pass with a modified datum; BarcodeRegionCurrent ensures this by calling
  // BarcodeChangedOnSameSide first.
  a_pdbdatum->SetCurrentLong(CDbDatum::GetModified()->GetCurrentLong());
  return OS_STS_SUCCESS;
}

EOSSTS BarcodeListDefault(CDbEnum* a_pdbenum, const char* a_szKey, int a_iLast, bool a_blOrdered) {
  // The base step runs first, and its failure or an unsupported setting ends the work with
  // success, leaving the list unbuilt.
  if (a_pdbenum->CDbDatum::FixDefault() != OS_STS_SUCCESS || !Supported(a_pdbenum)) return OS_STS_SUCCESS;
  bool own = BarcodeListed(a_szKey);
  if (own && a_blOrdered)
    Db()->BuildOrderedListFromDbConfig(a_pdbenum, 1, a_iLast, a_szKey, DB_CONFIG_TARGET_ADF);
  else if (own)
    Db()->FixDefaultEnumFromDbConfig(a_pdbenum, DB_CONFIG_TARGET_ADF, nullptr);
  else
    Db()->BuildDefaultEnumFromDbConfig(a_pdbenum, "zibro", true);
  // The count can be tested only after one of the three builders has run.
  if (a_pdbenum->GetDefaultItemCount() == 0) return SupportedWhen(a_pdbenum, false);
  if (!own) a_pdbenum->SetAccess(DB_ACCESS_READWRITEDISABLED);
  a_pdbenum->FixDefaultReset();
  // The qualified call runs the CDbEnum version itself, so an override that calls this function is
  // not entered again.
  return a_pdbenum->CDbEnum::FixDefault();
}

EOSSTS BarcodeRegionDefault(CDbRange* a_pdbrange) {
  if (a_pdbrange->CDbDatum::FixDefault() != OS_STS_SUCCESS || !Supported(a_pdbrange)) return OS_STS_SUCCESS;
  if (!BarcodeTypesListed() || !BarcodeListed(kSearchArea)) {
    a_pdbrange->SetAccess(DB_ACCESS_UNDEFINED);
    a_pdbrange->FixDefaultReset();
  } else {
    // For example, with hs 17000, ws 12000 and ha 14000, the height and the width both default to
    // 14000 and may go up to 17000.
    int hs = SheetMax("sheetheight"), ws = SheetMax("sheetwidth"), ha = UsableHeight();
    int m = a_pdbrange->GetDefaultMin(), s = a_pdbrange->GetDefaultStep();
    switch (a_pdbrange->GetId()) {
      case DB_ID_BARCODESEARCHREGIONHEIGHT:
        a_pdbrange->SetDefault(hs, m, hs, s);
        // The range keeps the full sheet height as its maximum, while the default value drops to
        // the usable height.
        a_pdbrange->SetDefaultLong(ha);
        break;
      case DB_ID_BARCODESEARCHREGIONWIDTH: a_pdbrange->SetDefault(std::max(ha, ws), m, std::max(hs, ws), s); break;
      case DB_ID_BARCODESEARCHREGIONOFFSETX:
        // The largest offset leaves room for the smallest width: a maximum of 17000 and a minimum
        // width of 100 allow offsets up to 16900.
        a_pdbrange->SetDefault(m, m, std::max(hs, ws) - MinimumOf(Beside(a_pdbrange, DB_ID_BARCODESEARCHREGIONWIDTH)), s);
        break;
      // Any other id is handled as the vertical offset, limited by the sheet height less the
      // smallest region height.
      default: a_pdbrange->SetDefault(m, m, hs - MinimumOf(Beside(a_pdbrange, DB_ID_BARCODESEARCHREGIONHEIGHT)), s);
    }
    a_pdbrange->FixDefaultReset();
  }
  SpreadToWindows(a_pdbrange);
  return a_pdbrange->CDbRange::FixDefault();
}

// Shortens the extent first and moves the offset only when the extent would fall below its
// minimum. With a limit of 14000, an offset of 4000 and an extent of 12000, the extent becomes
// 10000. With an offset of 13950 and a minimum of 100, the remaining 50 is too small, so the
// extent becomes 100 and the offset 13900.
EOSSTS BarcodeFitRegion(CDbRange* a_pdbrange) {
  bool height = a_pdbrange->GetId() == DB_ID_BARCODESEARCHREGIONHEIGHT;
  int partnerId = height ? DB_ID_BARCODESEARCHREGIONOFFSETY : DB_ID_BARCODESEARCHREGIONOFFSETX;
  if (height) Db()->FixRangeFromPhysicalHeightAdjust(a_pdbrange, false);
  CDbDatum* partner = Beside(a_pdbrange, partnerId);
  if (!partner) {
    OSLOG(OS_LOG_PROGRAM, "DbDatumFind failed...");
    return (EOSSTS)1;
  }
  CDbDatum* modified = CDbDatum::GetModified();
  int changed = modified ? modified->GetId() : 0;
  // The limit, offset and extent are each taken from the modified datum when it has the matching
  // id, because the change may have been made in the other bin of the side and this bin may still
  // hold the old value.
  int limit = changed == DB_ID_PHYSICALHEIGHTADJUST ? modified->GetCurrentLong() : UsableHeight();
  // Horizontally the larger of sheet width and usable height applies, matching the default width
  // in BarcodeRegionDefault.
  if (!height) limit = std::max(SheetMax("sheetwidth"), limit);
  int offset = changed == partnerId ? modified->GetCurrentLong() : Supported(partner) ? partner->GetCurrentLong() : 0;
  int extent = changed == a_pdbrange->GetId() ? modified->GetCurrentLong()
               : Supported(a_pdbrange)        ? a_pdbrange->GetCurrentLong()
                                              : limit;
  if (extent + offset > limit) {
    int fitted = limit - offset;
    if (fitted < a_pdbrange->GetMin()) {
      fitted = a_pdbrange->GetMin();
      partner->SetCurrentLong(limit - fitted);
    }
    a_pdbrange->SetCurrentLong(fitted);
  } else if (extent != a_pdbrange->GetCurrentLong()) {
    a_pdbrange->SetCurrentLong(extent);
  }
  return OS_STS_SUCCESS;
}

EOSSTS BarcodeRegionCurrent(CDbRange* a_pdbrange) {
  int id = a_pdbrange->GetId();
  // The width, like the list settings, waits for a profile to be applied
  // whole; the height and the offsets do not.
  if (id == DB_ID_BARCODESEARCHREGIONWIDTH && ProfileLoading()) return OS_STS_SUCCESS;
  // A change of the switch or the search area updates only the access; the region's values stay as
  // they are.
  if (Changed(DB_ID_BARCODEENABLE) || Changed(DB_ID_BARCODESEARCHAREA)) return BarcodeRegionAccess(a_pdbrange);
  int partner = id == DB_ID_BARCODESEARCHREGIONHEIGHT  ? DB_ID_BARCODESEARCHREGIONOFFSETY
                : id == DB_ID_BARCODESEARCHREGIONWIDTH ? DB_ID_BARCODESEARCHREGIONOFFSETX
                                                       : 0;
  // No partner means this is an offset. It only copies from the other bin; fitting against the
  // sheet is left to the extent that it belongs to.
  if (!partner) return BarcodeChangedOnSameSide(a_pdbrange, id) ? BarcodeCopyChanged(a_pdbrange) : OS_STS_SUCCESS;
  // A change of the extent or its offset in either bin of the side leads to a fit, so both bins
  // work from the same new value.
  if (BarcodeChangedOnSide(a_pdbrange, id) || BarcodeChangedOnSide(a_pdbrange, partner) ||
      Changed(DB_ID_PHYSICALHEIGHTADJUST))
    return BarcodeFitRegion(a_pdbrange);
  return OS_STS_SUCCESS;
}

EOSSTS BarcodeCopySelection(int a_edbbinSource, int a_edbbinTarget) {
  CDbDatum* source = CDbDatum::DbDatumFind(0, DB_ID_BARCODETYPE, a_edbbinSource);
  CDbDatum* target = CDbDatum::DbDatumFind(0, DB_ID_BARCODETYPE, a_edbbinTarget);
  // If either bin lacks the setting, nothing is changed and the call still succeeds.
  if (!source || !target) return OS_STS_SUCCESS;
  // The target is emptied before the source is read, so the two bins must differ. If an add fails
  // later, the target keeps only the items added so far.
  Db()->EnumDeleteAllItems(target);
  int count = Db()->EnumGetCurrentItemCount(source);
  for (int i = 0; i < count; i++) {
    int item = Db()->EnumGetCurrentItem(source, i);
    if (Db()->EnumAddItem(target, item) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "EnumAddItem failed...%d", item);
      return (EOSSTS)1;
    }
  }
  return OS_STS_SUCCESS;
}

}  // namespace dbrule
