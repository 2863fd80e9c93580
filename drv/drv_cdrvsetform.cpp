// The bins a set command names by side and image, and the datum it writes.
#include "drv/drv_cdrvsetform.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"

namespace {

// Only the first iCount entries of aiBins are meant; the rest are zero filler and must not be
// taken for bins.
struct SideImageBins {
  const char* szSide;
  const char* szImage;
  int aiBins[4];
  int iCount;
};

// The order within a row matters: the first bin holding the setting becomes the target, and the
// later ones are filled from it.
const SideImageBins kBins[] = {
    {"frontrear", "all", {DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR, DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 4},
    {"frontrear", "color", {DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR}, 2},
    {"frontrear", "bitonal", {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}, 2},
    {"front", "all", {DB_BIN_COLOR_FRONT, DB_BIN_BITONAL_FRONT}, 2},
    {"front", "color", {DB_BIN_COLOR_FRONT}, 1},
    {"front", "bitonal", {DB_BIN_BITONAL_FRONT}, 1},
    {"rear", "all", {DB_BIN_COLOR_REAR, DB_BIN_BITONAL_REAR}, 2},
    {"rear", "color", {DB_BIN_COLOR_REAR}, 1},
    {"rear", "bitonal", {DB_BIN_BITONAL_REAR}, 1},
};

bool IsRearBin(int a_edbbin) { return a_edbbin == DB_BIN_COLOR_REAR || a_edbbin == DB_BIN_BITONAL_REAR; }

}  // namespace

// Where long is wider than int, 3000000000 would be cut to another number by the cast; here it
// becomes INT_MAX.
int DrvSetNumber(const char* a_szText) {
  const long value = strtol(a_szText, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (int)value;
}

// Checks the whole text first, because the conversion alone would read "12a" as 12. " -7 " gives
// -7, while "+" and "1 2" are refused and leave the output untouched.
bool DrvSetValueNumber(const char* a_szText, int* a_piValue) {
  const char* at = a_szText;
  while (isspace((unsigned char)*at)) ++at;
  if (*at) {
    if (*at == '+' || *at == '-') ++at;
    if (!isdigit((unsigned char)*at)) return false;
    while (isdigit((unsigned char)*at)) ++at;
    while (isspace((unsigned char)*at)) ++at;
    if (*at) return false;
  }
  *a_piValue = DrvSetNumber(a_szText);
  return true;
}

// The buffer needs room for four bins even when one is returned, as the full row is copied.
// Unknown or empty texts return 0 and write nothing.
int DrvSetBins(const char* a_szSide, const char* a_szImage, int* a_aiBins) {
  for (const SideImageBins& row : kBins) {
    if (strcmp(row.szSide, a_szSide) != 0 || strcmp(row.szImage, a_szImage) != 0) continue;
    memcpy(a_aiBins, row.aiBins, sizeof row.aiBins);
    return row.iCount;
  }
  return 0;
}

bool DrvFindSetTarget(CDatabase* a_pdatabase, EDBID a_edbid, const char* a_szSide, const char* a_szImage,
                      DrvSetTarget* a_ptarget) {
  *a_ptarget = DrvSetTarget{};
  a_ptarget->iBinCount = DrvSetBins(a_szSide, a_szImage, a_ptarget->aiBins);
  for (int i = 0; i < a_ptarget->iBinCount && !a_ptarget->pdbdatum; ++i)
    a_ptarget->pdbdatum = a_pdatabase->FindInBin((EDBBIN)a_ptarget->aiBins[i], a_edbid);
  // Taken before the fallback to Find, so a datum found that way counts as not addressed and
  // follows the links.
  a_ptarget->blAddressed = a_ptarget->pdbdatum != nullptr;
  if (!a_ptarget->pdbdatum) a_ptarget->pdbdatum = a_pdatabase->Find(a_edbid);
  if (!a_ptarget->pdbdatum) return false;
  a_ptarget->pdbdatumPartner = a_pdatabase->GetLinkedSide(a_ptarget->pdbdatum);
  // Naming the rear color bin of a linked pair makes the front datum the target; SetCurrentLexicon
  // then copies it to the named rear bin.
  if (a_ptarget->pdbdatumPartner && IsRearBin(a_pdatabase->GetBin(a_ptarget->pdbdatum))) {
    CDbDatum* front = a_ptarget->pdbdatumPartner;
    a_ptarget->pdbdatumPartner = a_ptarget->pdbdatum;
    a_ptarget->pdbdatum = front;
  }
  return true;
}
