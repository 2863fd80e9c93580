// What a set command was given, and the setting it writes: the form bits
// that its elements mark, and the target a setting id resolves to from the
// side and image texts.
#ifndef DRV_CDRVSETFORM_H
#define DRV_CDRVSETFORM_H

#include "db/db_def.h"

class CDatabase;
class CDbDatum;

enum EDRIVERSETTYPE : unsigned long long {
  DRV_SETTYPE_ID = 1,
  DRV_SETTYPE_VALUE = 2,
  DRV_SETTYPE_ENUM = 4,
  DRV_SETTYPE_RANGE = 8,
  DRV_SETTYPE_DATAFILE = 16,
  DRV_SETTYPE_REGION = 32,
  DRV_SETTYPE_REGIONRANGE = 64,
  DRV_SETTYPE_LIST = 128,
  DRV_SETTYPE_PROFILEITEM = 256,
};

// The forms carried out.
const unsigned long long DRV_SETFORM_VALUE = DRV_SETTYPE_ID | DRV_SETTYPE_VALUE;
const unsigned long long DRV_SETFORM_VALUEENUM = DRV_SETFORM_VALUE | DRV_SETTYPE_ENUM;
const unsigned long long DRV_SETFORM_VALUERANGE = DRV_SETFORM_VALUE | DRV_SETTYPE_RANGE;
const unsigned long long DRV_SETFORM_DATAFILE = DRV_SETTYPE_ID | DRV_SETTYPE_DATAFILE;
const unsigned long long DRV_SETFORM_REGION = DRV_SETTYPE_ID | DRV_SETTYPE_REGION;
const unsigned long long DRV_SETFORM_REGIONRANGE = DRV_SETFORM_REGION | DRV_SETTYPE_REGIONRANGE;
const unsigned long long DRV_SETFORM_LIST = DRV_SETTYPE_ID | DRV_SETTYPE_LIST;
const unsigned long long DRV_SETFORM_PROFILEITEM = DRV_SETTYPE_ID | DRV_SETTYPE_PROFILEITEM;

// Results of a set beyond the database's own statuses.
const int DRV_SETRESULT_READONLY = 12;

// The datum a set writes: the first bin of the side and image texts that
// holds the setting in the current window (the set is then addressed to
// those bins), else the one Find gives.  A partner on the other side takes
// the target's place when the target is a rear datum, so that the front
// one is written and the rear one follows.
struct DrvSetTarget {
  int aiBins[4];
  int iBinCount;
  CDbDatum* pdbdatum;
  CDbDatum* pdbdatumPartner;
  bool blAddressed;
};

// A number of a set command: blanks, a sign and the digits up to the first
// other character, 0 when there are none; held to the range of an int.
int DrvSetNumber(const char* a_szText);
// The value of a number setting: white space, an optional sign, decimal
// digits and white space, held to the range of an int as above; an empty
// text (or white space alone) is 0.  False for a text that holds anything
// else, which a host must hear is no number rather than have it read as 0.
bool DrvSetValueNumber(const char* a_szText, int* a_piValue);

// The bins the side and image texts name, in the order written.
int DrvSetBins(const char* a_szSide, const char* a_szImage, int* a_aiBins);
// False when the setting has no datum at all.
bool DrvFindSetTarget(CDatabase* a_pdatabase, EDBID a_edbid, const char* a_szSide, const char* a_szImage,
                      DrvSetTarget* a_ptarget);

#endif
