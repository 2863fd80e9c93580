// Copying values across image kinds, sides and whole bins, so that the
// bitonal and colour images of a side, and the two sides, keep the same
// values unless the user asks for different ones.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "os/os_coslog.h"

namespace {

// The source bin each destination bin needs, and the message when another
// is given: bins 2 to 5 in order.
struct BinPairs {
  // Both arrays are indexed by the destination bin minus DB_BIN_BITONAL_FRONT, so their entries
  // must stay in the order of the bin numbers.
  int aiSource[4];
  const char* aszMessage[4];
};

// Same side, other image kind: for destination DB_BIN_COLOR_FRONT the index is 2, which asks for
// source DB_BIN_BITONAL_FRONT.
const BinPairs kImagePairs = {
    {DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR, DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR},
    {"a_hdbdatumSrc isn't DB_BIN_COLOR_FRONT...", "a_hdbdatumSrc isn't DB_BIN_COLOR_REAR...",
     "a_hdbdatumSrc isn't DB_BIN_BITONAL_FRONT...", "a_hdbdatumSrc isn't DB_BIN_BITONAL_REAR..."}};
// Same image kind, other side: for destination DB_BIN_COLOR_FRONT the index is again 2, but the
// source must be DB_BIN_COLOR_REAR.
const BinPairs kSidePairs = {
    {DB_BIN_BITONAL_REAR, DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_REAR, DB_BIN_COLOR_FRONT},
    {"a_hdbdatumSrc isn't DB_BIN_BITONAL_REAR...", "a_hdbdatumSrc isn't DB_BIN_BITONAL_FRONT...",
     "a_hdbdatumSrc isn't DB_BIN_COLOR_REAR...", "a_hdbdatumSrc isn't DB_BIN_COLOR_FRONT..."}};

// 0 when the pair may be copied, 13 (logged) when not; a machine bin
// destination gives -1: nothing to copy.
int CheckPair(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc, const BinPairs& a_pairs) {
  // Both objects must stand for the same setting. This is tested before the bins, so a mismatch is
  // an error even for a machine bin destination.
  if (a_pdbdatumDst->GetId() != a_pdbdatumSrc->GetId()) {
    OSLOG(OS_LOG_PROGRAM, "DB_ID's don't match...%d %d", (int)a_pdbdatumDst->GetId(), (int)a_pdbdatumSrc->GetId());
    return DB_STS_BADARGUMENT;
  }
  const int bin = a_pdbdatumDst->GetBin();
  // The negative result lets callers tell "nothing to copy" from an error; both copy methods turn
  // it into success.
  if (bin == DB_BIN_MACHINE) return -1;
  // This range test must come before the table lookups below, which would otherwise read outside
  // their four entries.
  if (bin < DB_BIN_BITONAL_FRONT || bin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_PROGRAM, "Unrecognized edbbin...");
    return DB_STS_BADARGUMENT;
  }
  if (a_pdbdatumSrc->GetBin() != a_pairs.aiSource[bin - DB_BIN_BITONAL_FRONT]) {
    OSLOG(OS_LOG_PROGRAM, "%s", a_pairs.aszMessage[bin - DB_BIN_BITONAL_FRONT]);
    return DB_STS_BADARGUMENT;
  }
  return DB_STS_SUCCESS;
}

bool IsAnyOf(int a_iValue, std::initializer_list<int> a_values) {
  for (int value : a_values)
    if (a_iValue == value) return true;
  return false;
}

// The accesses of a setting the user can see and change.
bool ReadWrite(int a_edbaccess) {
  return IsAnyOf(a_edbaccess, {DB_ACCESS_READWRITE, DB_ACCESS_READWRITEDISABLED, DB_ACCESS_READWRITEHIDDEN,
                               DB_ACCESS_ENABLED});
}

// Wider than ReadWrite: disabled and read-only hidden settings count too. CopySideToSide tests its
// source with this, CopyImageToImage with ReadWrite, so a disabled setting is copied between sides
// but not between image kinds.
bool Shown(int a_edbaccess) {
  return ReadWrite(a_edbaccess) || a_edbaccess == DB_ACCESS_DISABLED || a_edbaccess == DB_ACCESS_READONLYHIDDEN;
}

bool IsColourBin(int a_edbbin) { return a_edbbin == DB_BIN_COLOR_FRONT || a_edbbin == DB_BIN_COLOR_REAR; }

bool IsEcdo(EDBID a_edbid) { return a_edbid == DB_ID_ECDO || a_edbid == DB_ID_ECDOCUSTOM; }

void LogFailedCopy(CDatabase* a_pdatabase, CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc, int a_iValue) {
  OSLOG(OS_LOG_ERROR, "Failed to copy %s value %d from bin %d to bin %d ...", a_pdatabase->GetName(a_pdbdatumSrc),
        a_iValue, (int)a_pdbdatumSrc->GetBin(), (int)a_pdbdatumDst->GetBin());
}

}  // namespace

// The current value of a setting of a window and bin when it is there and
// accessible, else the fallback.
int CDatabase::WindowLong(int a_iWindow, EDBID a_edbid, int a_edbbin, int a_iFallback) {
  // The fallback also covers a setting that is not a long, so callers choose it to mean "no
  // effect". FixImagesDifferent passes 0 for camera enable, which is not the "on" value 2, and 1
  // for auto colour content, which counts as no difference.
  CDbDatum* datum = CDbDatum::DbDatumFind(a_iWindow, a_edbid, a_edbbin);
  if (!datum || GetAccess(datum) == DB_ACCESS_UNDEFINED || datum->GetDataType() != DB_DATATYPE_LONG) return a_iFallback;
  return datum->GetCurrentLong();
}

// A multiple-colour dropout the other bin does not offer becomes none.
EDBSTS CDatabase::CopyEcdo(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc) {
  const int value = GetCurrentLong(a_pdbdatumSrc);
  // Equal values end the copy here, before the offer test and before FixCurrentAll.
  if (value == GetCurrentLong(a_pdbdatumDst)) return DB_STS_SUCCESS;
  const bool offered = EnumHasCurrentItem(a_pdbdatumDst, value);
  // Only multiple-colour values are replaced. A single colour missing from the destination's list
  // is still handed to SetCurrentLong, whose status decides the result.
  const int copied = IsEcdoMultipleColor(value) && !offered ? DB_ID_ECDO_ENUM_NONE : value;
  EDBSTS sts = (EDBSTS)a_pdbdatumDst->SetCurrentLong(copied);
  if (sts != DB_STS_SUCCESS) LogFailedCopy(this, a_pdbdatumDst, a_pdbdatumSrc, value);
  // Runs after a failed set as well, and the status of the set is what the caller gets back.
  FixCurrentAll(a_pdbdatumDst);
  return sts;
}

// Strings and ranges take the source's whole value; an enumeration takes
// its value when the setting's comparison says it differs and fits.
EDBSTS CDatabase::CopyValue(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc, bool a_blLogFailure) {
  switch (a_pdbdatumDst->GetContainerType()) {
    case DB_CONTAINERTYPE_STRING: {
      const char* source = GetCurrentString(a_pdbdatumSrc);
      const char* destination = GetCurrentString(a_pdbdatumDst);
      // A null source string leaves the destination alone and counts as success. A null
      // destination string counts as different, so the source is written over it.
      if (!source || (destination && strcmp(source, destination) == 0)) return DB_STS_SUCCESS;
      return SetCurrentString(a_pdbdatumDst, source);
    }
    case DB_CONTAINERTYPE_RANGE:
      // Value, minimum, maximum and step go over in one call, with no test for equality first.
      return RangeSetCurrent(a_pdbdatumDst, GetCurrentLong(a_pdbdatumSrc), RangeGetCurrentMin(a_pdbdatumSrc),
                             RangeGetCurrentMax(a_pdbdatumSrc), RangeGetCurrentStep(a_pdbdatumSrc));
    case DB_CONTAINERTYPE_ENUM: {
      const int value = GetCurrentLong(a_pdbdatumSrc);
      // The comparison is asked of the window 0 object for the destination's id and bin, even when
      // the destination belongs to another window. Without that object nothing is copied and the
      // result is success.
      CDbDatum* base = CDbDatum::DbDatumFind(0, a_pdbdatumDst->GetId(), a_pdbdatumDst->GetBin());
      if (!base || !base->Compare(GetCurrentLong(a_pdbdatumDst), value)) return DB_STS_SUCCESS;
      EDBSTS sts = SetCurrentLong(a_pdbdatumDst, value, false);
      // This is the one place where a_blLogFailure matters; string and range failures are only
      // returned.
      if (sts != DB_STS_SUCCESS && a_blLogFailure) LogFailedCopy(this, a_pdbdatumDst, a_pdbdatumSrc, value);
      return sts;
    }
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized containertype...");
      return DB_STS_BADARGUMENT;
  }
}

// Copies one setting between the bitonal and colour images of a side. Null source, mismatched ids
// and wrong bins are errors; a null destination, a machine bin or an access that rules the copy
// out is success with nothing changed.
EDBSTS CDatabase::CopyImageToImage(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc) {
  DbLock lock(this);
  if (!a_pdbdatumSrc) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatumSrc is NULL...");
    return DB_STS_BADARGUMENT;
  }
  if (a_pdbdatumSrc->GetBin() == DB_BIN_MACHINE || !a_pdbdatumDst) return DB_STS_SUCCESS;
  const int check = CheckPair(a_pdbdatumDst, a_pdbdatumSrc, kImagePairs);
  if (check != DB_STS_SUCCESS) return check < 0 ? DB_STS_SUCCESS : (EDBSTS)check;
  // The source must be one the user can change, while the destination only has to be defined.
  if (!ReadWrite(GetAccess(a_pdbdatumSrc)) || GetAccess(a_pdbdatumDst) == DB_ACCESS_UNDEFINED) return DB_STS_SUCCESS;
  const EDBID id = a_pdbdatumDst->GetId();
  if (IsEcdo(id)) return CopyEcdo(a_pdbdatumDst, a_pdbdatumSrc);
  if (id != DB_ID_COMPRESSION) return CopyValue(a_pdbdatumDst, a_pdbdatumSrc, true);
  // Group 4 is for bitonal images and JPEG for colour ones: each becomes
  // the other across image kinds.
  const int source = GetCurrentLong(a_pdbdatumSrc);
  // Example: a Group 4 source going to DB_BIN_COLOR_FRONT gives JPEG. If the destination already
  // has JPEG, the test below ends the copy, because it compares the converted value and not the
  // source's. Other compressions pass through unchanged.
  const int current = GetCurrentLong(a_pdbdatumDst);
  int value = source;
  if (source == DB_ID_COMPRESSION_ENUM_GROUP4 && IsColourBin(a_pdbdatumDst->GetBin()))
    value = DB_ID_COMPRESSION_ENUM_JPEG;
  else if (source == DB_ID_COMPRESSION_ENUM_JPEG && !IsColourBin(a_pdbdatumDst->GetBin()))
    value = DB_ID_COMPRESSION_ENUM_GROUP4;
  if (value == current) return DB_STS_SUCCESS;
  EDBSTS sts = SetCurrentLong(a_pdbdatumDst, value, false);
  // The log names the source's own value, not the one it was converted to.
  if (sts != DB_STS_SUCCESS) LogFailedCopy(this, a_pdbdatumDst, a_pdbdatumSrc, source);
  return sts;
}

// Copies one setting between front and rear of the same image kind. Unlike CopyImageToImage, a
// null destination is an error here.
EDBSTS CDatabase::CopySideToSide(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc) {
  DbLock lock(this);
  if (!a_pdbdatumDst) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatumDst is NULL...");
    return DB_STS_BADARGUMENT;
  }
  if (!a_pdbdatumSrc) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatumSrc is NULL...");
    return DB_STS_BADARGUMENT;
  }
  const int check = CheckPair(a_pdbdatumDst, a_pdbdatumSrc, kSidePairs);
  if (check != DB_STS_SUCCESS) return check < 0 ? DB_STS_SUCCESS : (EDBSTS)check;
  if (!Shown(GetAccess(a_pdbdatumSrc)) || GetAccess(a_pdbdatumDst) == DB_ACCESS_UNDEFINED) return DB_STS_SUCCESS;
  const EDBID id = a_pdbdatumDst->GetId();
  if (IsEcdo(id)) return CopyEcdo(a_pdbdatumDst, a_pdbdatumSrc);
  // Strings and ranges take the common path, with failures returned but not logged. Enumerations
  // go on below because their list has to be copied too.
  if (a_pdbdatumDst->GetContainerType() != DB_CONTAINERTYPE_ENUM) return CopyValue(a_pdbdatumDst, a_pdbdatumSrc, false);
  // The sides share their list as well as their value.
  EnumDeleteAllItems(a_pdbdatumDst);
  // The destination's list was emptied first, so it ends up with the source's items in the
  // source's order and not a mix of both lists.
  for (int i = 0; i < EnumGetCurrentItemCount(a_pdbdatumSrc); i++)
    EnumAddItem(a_pdbdatumDst, EnumGetCurrentItem(a_pdbdatumSrc, i));
  const int value = GetCurrentLong(a_pdbdatumSrc);
  // For a selection list an equal current value is not enough to stop; SetCurrentLong still runs.
  if (value == GetCurrentLong(a_pdbdatumDst) && !EnumIsSelectionList(a_pdbdatumSrc)) return DB_STS_SUCCESS;
  return SetCurrentLong(a_pdbdatumDst, value, false);
}

// Copies one setting of a whole-bin copy; false when it is passed over.
bool CDatabase::CopyBinSetting(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc) {
  // The result steers CopyFromSrcBinToDstBin: on false it skips both FixCurrentAll and the copy of
  // the access. Equal values give false, so an equal setting keeps its own access as well.
  const EDBID id = a_pdbdatumDst->GetId();
  switch (a_pdbdatumDst->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM: {
      const int value = a_pdbdatumSrc->GetCurrentLong();
      if (value == a_pdbdatumDst->GetCurrentLong()) return false;
      // Compression and the two ECDO settings skip this validation; other enumerations are passed
      // over when the destination does not accept the value.
      if (id != DB_ID_COMPRESSION && !IsEcdo(id) && ValidateLong(a_pdbdatumDst, 0, value) != DB_STS_SUCCESS) return false;
      if (EnumIsSelectionList(a_pdbdatumDst))
        CopySideToSide(a_pdbdatumDst, a_pdbdatumSrc);
      else
        static_cast<CDbEnum*>(a_pdbdatumDst)->Copy(value);
      return true;
    }
    case DB_CONTAINERTYPE_RANGE: {
      const int value = a_pdbdatumSrc->GetCurrentLong();
      // Only the current value of a range is copied here, and only if it is valid for the
      // destination; its limits and step stay as they are, unlike in CopyValue.
      if (value == a_pdbdatumDst->GetCurrentLong() || ValidateLong(a_pdbdatumDst, 0, value) != DB_STS_SUCCESS)
        return false;
      static_cast<CDbRange*>(a_pdbdatumDst)->Copy(value);
      return true;
    }
    case DB_CONTAINERTYPE_STRING: {
      const char* source = a_pdbdatumSrc->GetCurrentString();
      const char* current = a_pdbdatumDst->GetCurrentString();
      // As in CopyValue, a null source has nothing to give and a null destination counts as
      // different.
      if (!source || (current && strcmp(source, current) == 0)) return false;
      CDbString* destination = static_cast<CDbString*>(a_pdbdatumDst);
      if (destination->Validate(0, source) != OS_STS_SUCCESS) return false;
      destination->Copy((long)source);
      return true;
    }
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized container type...");
      return false;
  }
}

// Copies the window 0 settings of one image bin to another, one id at a time. A setting that
// cannot be copied is passed over and does not stop the rest.
void CDatabase::CopyFromSrcBinToDstBin(EDBBIN a_edbbinSrc, EDBBIN a_edbbinDst) {
  if (a_edbbinSrc == a_edbbinDst || a_edbbinSrc < DB_BIN_BITONAL_FRONT || a_edbbinSrc > DB_BIN_COLOR_REAR) return;
  const bool sameSide = a_edbbinDst == GetBinSameSide(a_edbbinSrc);
  // Copying to the other side needs a scanner with duplex; copying between the image kinds of one
  // side does not.
  if (!sameSide && !ConfigExists("duplex", DB_CONFIG_TARGET_SCANNER)) return;
  DbLock lock(this);
  for (int id = 1; id < DB_ID_LAST; id++) {
    CDbDatum* machine = CDbDatum::DbDatumFind(0, id, DB_BIN_MACHINE);
    // A setting that is accessible in the machine bin is left out of the per-bin copy. Pixel
    // flavour is left out for every pair of bins.
    if ((machine && machine->GetAccess() != DB_ACCESS_UNDEFINED) || id == DB_ID_PIXELFLAVOR) continue;
    // Camera enable tells which image kind of a side is in use, so copying it within the side
    // would wipe out that choice. Between sides it is copied like other settings.
    if (id == DB_ID_CAMERAENABLE && sameSide) continue;
    CDbDatum* source = CDbDatum::DbDatumFind(0, id, a_edbbinSrc);
    CDbDatum* destination = CDbDatum::DbDatumFind(0, id, a_edbbinDst);
    if (!source || !destination || source->GetAccess() == DB_ACCESS_UNDEFINED ||
        destination->GetAccess() == DB_ACCESS_UNDEFINED)
      continue;
    if (!CopyBinSetting(destination, source)) continue;
    FixCurrentAll(destination);
    // Runs after FixCurrentAll, so the test sees the access as it stands by then. A destination
    // that is not shown keeps its own access.
    if (Shown(destination->GetAccess())) destination->SetAccess(source->GetAccess());
  }
}

// Works out whether the images of a side have to differ and stores 2 for yes or 1 for no. It
// copies nothing itself; it only leaves a request in iCopyImages for CopyImagesDifferent.
EDBSTS CDatabase::FixImagesDifferent(bool a_blSuppressCopy) {
  DbLock lock(this);
  CDbDatum* different = Find(DB_ID_IMAGESDIFFERENT);
  if (!different) return DB_STS_SUCCESS;
  const int window = GetWindow();
  auto enabled = [&](int a_edbbin) { return WindowLong(window, DB_ID_CAMERAENABLE, a_edbbin, 0) == 2; };
  // Both image kinds must be on for the same side. Bitonal front with colour rear does not count.
  bool differ = (enabled(DB_BIN_BITONAL_FRONT) && enabled(DB_BIN_COLOR_FRONT)) ||
                (enabled(DB_BIN_BITONAL_REAR) && enabled(DB_BIN_COLOR_REAR));
  // Stops at the first bin whose value is not 1, and is skipped entirely when the cameras already
  // differ or the setting is not supported.
  for (int bin = DB_BIN_BITONAL_FRONT; !differ && IsIdSupported(DB_ID_AUTOCOLORCONTENT) && bin <= DB_BIN_COLOR_REAR; bin++)
    differ = WindowLong(window, DB_ID_AUTOCOLORCONTENT, bin, 1) != 1;
  if (!differ && Find(DB_ID_TOGGLEPATCH)) {
    const int toggle = GetCurrentLongFromId(DB_ID_TOGGLEPATCH);
    // Toggle patch values other than 0 and 1 also make the images different.
    differ = toggle != 0 && toggle != 1;
  }
  if (differ) return SetCurrentLong(different, 2, false);
  // The old value must be read before the line below overwrites it: only a change from 2 to 1 asks
  // for a copy, so repeated calls with 1 ask for none.
  if (GetCurrentLong(different) == 2 && !a_blSuppressCopy) m_pdatabasebody->iCopyImages = 1;
  return SetCurrentLong(different, 1, false);
}

// Once images stop being different, the image kind in use is copied to the
// other one of its side, and on to the other side while the sides agree.
void CDatabase::CopyImagesDifferent(bool a_blForce) {
  DbLock lock(this);
  // Without force, a request must be pending and the images must no longer be different. A request
  // that meets the value 2 stays pending.
  if (!a_blForce && (!m_pdatabasebody->iCopyImages || GetCurrentLongFromId(DB_ID_IMAGESDIFFERENT) == 2)) return;
  // Cleared before the camera tests, so a request that finds nothing to copy is used up as well.
  m_pdatabasebody->iCopyImages = 0;
  EDBBIN reference = DB_BIN_BITONAL_FRONT;
  // One-sided rear scanning starts from the rear, everything else from the front. On that side
  // bitonal is taken when it is on, otherwise colour.
  if (GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR)
    reference = WindowLong(0, DB_ID_CAMERAENABLE, DB_BIN_BITONAL_REAR, 0) == 2 ? DB_BIN_BITONAL_REAR : DB_BIN_COLOR_REAR;
  else
    reference = WindowLong(0, DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT, 0) == 2 ? DB_BIN_BITONAL_FRONT : DB_BIN_COLOR_FRONT;
  const EDBBIN other = GetBinSameSide(reference);
  // A copy needs one camera at 2 and the other at 1; a missing camera reads as 0 and ends the
  // method. Example: bitonal front 2 and colour front 1 copies bitonal front to colour front,
  // then, if the sides agree, colour front to colour rear.
  const int a = WindowLong(0, DB_ID_CAMERAENABLE, reference, 0);
  const int b = WindowLong(0, DB_ID_CAMERAENABLE, other, 0);
  const bool sidesAgree = GetCurrentLongFromId(DB_ID_SIDESDIFFERENT) == 1;
  EDBBIN from = reference;
  EDBBIN to = other;
  if (a == 1 && b == 2) {
    from = other;
    to = reference;
  } else if (!(a == 2 && b == 1)) {
    return;
  }
  CopyFromSrcBinToDstBin(from, to);
  if (sidesAgree) CopyFromSrcBinToDstBin(to, GetBinOtherSide(to));
  // Done after the last copy, and not reached when the camera values gave nothing to copy.
  GetDbNotify()->ResetAll(DB_NOTIFY_IMAGES);
}

void CDatabase::CopySidesDifferent() {
  DbLock lock(this);
  // Acts only on the value 1, which means that the sides are to keep the same values.
  if (GetCurrentLongFromId(DB_ID_SIDESDIFFERENT) != 1) return;
  // The side being scanned is the source: rear when only the rear is used, front otherwise. Both
  // image kinds are copied, each within its own kind.
  if (GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR) {
    CopyFromSrcBinToDstBin(DB_BIN_BITONAL_REAR, DB_BIN_BITONAL_FRONT);
    CopyFromSrcBinToDstBin(DB_BIN_COLOR_REAR, DB_BIN_COLOR_FRONT);
  } else {
    CopyFromSrcBinToDstBin(DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR);
    CopyFromSrcBinToDstBin(DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR);
  }
  GetDbNotify()->ResetAll(DB_NOTIFY_SIDES);
}

CDbDatum* CDatabase::GetDatumSameSide(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "Bad a_hdbdatum...");
    return nullptr;
  }
  return FindInBin(GetBinSameSide(a_pdbdatum->GetBin()), a_pdbdatum->GetId());
}

CDbDatum* CDatabase::GetDatumOtherSide(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "Bad a_hdbdatum...");
    return nullptr;
  }
  return FindInBin(GetBinOtherSide(a_pdbdatum->GetBin()), a_pdbdatum->GetId());
}

CDbDatum* CDatabase::GetLinkedImage(CDbDatum* a_pdbdatum) {
  // GetDatumSameSide takes the lock again while it is held here, so DbLock has to allow nesting in
  // one thread. CopyFromSrcBinToDstBin relies on the same when it reaches CopySideToSide.
  DbLock lock(this);
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "Bad a_hdbdatum...");
    return nullptr;
  }
  // There is no link when images may differ or when the device has no such setting.
  if (!IsIdSupported(DB_ID_IMAGESDIFFERENT) || GetCurrentLongFromId(DB_ID_IMAGESDIFFERENT) == 2) return nullptr;
  CDbDatum* linked = GetDatumSameSide(a_pdbdatum);
  // A setting that is its own counterpart gives null, so callers never get the setting they passed
  // in.
  return linked != a_pdbdatum ? linked : nullptr;
}

CDbDatum* CDatabase::GetLinkedSide(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "Bad a_hdbdatum...");
    return nullptr;
  }
  const int sides = GetCurrentLongFromId(DB_ID_SIDESDIFFERENT);
  // In this state the sides setting must also be supported, and camera enable and barcode type are
  // linked only for two-sided input, provided input document is supported. In other states only
  // the value 2 breaks the link.
  if (TestDbState(DB_STATE_GUIDISPATCHER)) {
    if (!IsIdSupported(DB_ID_SIDESDIFFERENT) || sides == 2) return nullptr;
    const EDBID id = a_pdbdatum->GetId();
    if ((id == DB_ID_CAMERAENABLE || id == DB_ID_BARCODETYPE) && IsIdSupported(DB_ID_INPUTDOCUMENT) &&
        GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) != DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED)
      return nullptr;
  } else if (sides == 2) {
    return nullptr;
  }
  CDbDatum* linked = GetDatumOtherSide(a_pdbdatum);
  return linked != a_pdbdatum ? linked : nullptr;
}

bool CDatabase::IsCurrentOtherStreamMatch(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  return IsValueMatch(a_pdbdatum, GetDatumSameSide(a_pdbdatum));
}

bool CDatabase::IsCurrentOtherSideMatch(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  return IsValueMatch(a_pdbdatum, GetDatumOtherSide(a_pdbdatum));
}

// Either bin of an image kind gives the same answer: DB_BIN_COLOR_REAR also compares colour front
// with colour rear. Only window 0 settings of type long are compared, so differing strings or
// access do not count.
int CDatabase::IsFrontAndRearIdentical(EDBBIN a_edbbin) {
  DbLock lock(this);
  if (a_edbbin < DB_BIN_BITONAL_FRONT || a_edbbin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Unrecognized edbbin...%d", (int)a_edbbin);
    return 0;
  }
  const int front = IsColourBin(a_edbbin) ? DB_BIN_COLOR_FRONT : DB_BIN_BITONAL_FRONT;
  for (int id = 1; id < DB_ID_LAST; id++) {
    CDbDatum* frontDatum = CDbDatum::DbDatumFind(0, id, front);
    if (!frontDatum || frontDatum->GetDataType() != DB_DATATYPE_LONG) continue;
    // Relies on each rear bin being numbered directly after its front bin.
    CDbDatum* rearDatum = CDbDatum::DbDatumFind(0, id, front + 1);
    const int f = frontDatum->GetCurrentLong();
    // A missing rear setting reads as 0, so it matches a front value of 0 and differs from any
    // other.
    const int r = rearDatum ? rearDatum->GetCurrentLong() : 0;
    if (f == r) continue;
    OSLOGDBG(OS_LOG_INFO, "%s doesn't match: F=%d R=%d", GetName(frontDatum), f, r);
    return 0;
  }
  return 1;
}
