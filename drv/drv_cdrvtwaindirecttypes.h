// The words a TWAIN Direct task tree is made of: the status of a node, the
// bin a source and its pixel formats stand for, the sizes of the node texts
// and the row of the table that maps standard attribute names to settings.
#ifndef DRV_CDRVTWAINDIRECTTYPES_H
#define DRV_CDRVTWAINDIRECTTYPES_H

#include "db/db_def.h"

enum ESWORDSTATUS : int {
  SWORD_STATUS_SUCCESS = 1,                // made; after pass 2, applied
  SWORD_STATUS_IGNORED = 2,                // skipped, processing goes on
  SWORD_STATUS_FAIL = 3,                   // the task stops
  SWORD_STATUS_BADVALUE = 4,               // a value keyword that cannot be resolved
  SWORD_STATUS_NEXTACTION = 5,             // the rest of the action is skipped
  SWORD_STATUS_NEXTENCRYPTIONPROFILE = 6,  // the next encryption profile is tried
  SWORD_STATUS_NEXTSTREAM = 7,             // the rest of the stream is skipped
  SWORD_STATUS_PARSED = 8,                 // read and accepted by the topology check
  SWORD_STATUS_PROCESSED = 9,              // accepted by pass 1
  SWORD_STATUS_UNSUPPORTED = 10,           // no setting for the attribute or source
  SWORD_STATUS_FOREIGNVENDOR = 11,         // another vendor's element, dropped
};

// A source kind combined with a colour.
enum ETDBIN : int {
  TD_BIN_NONE = 0,
  TD_BIN_ANY_BW = 1,
  TD_BIN_ANY_GRAY = 2,
  TD_BIN_ANY_COLOR = 3,
  TD_BIN_FEEDER_BW = 4,
  TD_BIN_FEEDERFRONT_BW = 5,
  TD_BIN_FEEDERREAR_BW = 6,
  TD_BIN_FEEDER_GRAY = 7,
  TD_BIN_FEEDERFRONT_GRAY = 8,
  TD_BIN_FEEDERREAR_GRAY = 9,
  TD_BIN_FEEDER_COLOR = 10,
  TD_BIN_FEEDERFRONT_COLOR = 11,
  TD_BIN_FEEDERREAR_COLOR = 12,
  TD_BIN_FLATBED_BW = 13,
  TD_BIN_FLATBED_GRAY = 14,
  TD_BIN_FLATBED_COLOR = 15,
};

inline bool TdBinIsBitonal(ETDBIN a_etdbin) {
  return a_etdbin == TD_BIN_ANY_BW || a_etdbin == TD_BIN_FEEDER_BW || a_etdbin == TD_BIN_FEEDERFRONT_BW ||
         a_etdbin == TD_BIN_FEEDERREAR_BW || a_etdbin == TD_BIN_FLATBED_BW;
}

// The two halves of a bin: where the paper comes from and the colour.
enum ETDKIND : int {
  TD_KIND_ANY = 0,
  TD_KIND_FEEDER = 1,
  TD_KIND_FEEDERFRONT = 2,
  TD_KIND_FEEDERREAR = 3,
  TD_KIND_FLATBED = 4,
};
enum ETDCOLOR : int {
  TD_COLOR_BW = 0,
  TD_COLOR_GRAY = 1,
  TD_COLOR_COLOR = 2,
};

inline ETDBIN TdBinCompose(ETDKIND a_etdkind, ETDCOLOR a_etdcolor) {
  switch (a_etdkind) {
    case TD_KIND_FEEDER: return (ETDBIN)(TD_BIN_FEEDER_BW + 3 * a_etdcolor);
    case TD_KIND_FEEDERFRONT: return (ETDBIN)(TD_BIN_FEEDERFRONT_BW + 3 * a_etdcolor);
    case TD_KIND_FEEDERREAR: return (ETDBIN)(TD_BIN_FEEDERREAR_BW + 3 * a_etdcolor);
    case TD_KIND_FLATBED: return (ETDBIN)(TD_BIN_FLATBED_BW + a_etdcolor);
    default: return (ETDBIN)(TD_BIN_ANY_BW + a_etdcolor);
  }
}

inline ETDKIND TdBinKind(ETDBIN a_etdbin) {
  switch (a_etdbin) {
    case TD_BIN_FEEDER_BW: case TD_BIN_FEEDER_GRAY: case TD_BIN_FEEDER_COLOR: return TD_KIND_FEEDER;
    case TD_BIN_FEEDERFRONT_BW: case TD_BIN_FEEDERFRONT_GRAY: case TD_BIN_FEEDERFRONT_COLOR: return TD_KIND_FEEDERFRONT;
    case TD_BIN_FEEDERREAR_BW: case TD_BIN_FEEDERREAR_GRAY: case TD_BIN_FEEDERREAR_COLOR: return TD_KIND_FEEDERREAR;
    case TD_BIN_FLATBED_BW: case TD_BIN_FLATBED_GRAY: case TD_BIN_FLATBED_COLOR: return TD_KIND_FLATBED;
    default: return TD_KIND_ANY;
  }
}

// Who owns a vendor text.
enum : int {
  SWORD_VENDOR_STANDARD = 0,
  SWORD_VENDOR_OWN = 1,
  SWORD_VENDOR_FOREIGN = 2,
};

// The node texts: words and names, and the path of a node in the task.
const unsigned long SWORD_TEXT_SIZE = 64;
const unsigned long SWORD_KEY_SIZE = 256;

// A standard attribute name and the setting it stands for (0: a known
// attribute without a setting).
struct TwainDirectLookup {
  const char* szName;
  EDBID edbid;
};

// The rows of the standard attribute table, ended by a row with an empty
// name; the row whose name matches exactly, or null.
extern const TwainDirectLookup s_atwaindirectlookup[];
const TwainDirectLookup* TwainDirectLookupFind(const char* a_szName);

#endif
