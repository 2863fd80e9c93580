// The body of a profile item, shared by the item's sources.
#ifndef DB_CDBPROFILEITEMBODY_H
#define DB_CDBPROFILEITEMBODY_H

#include "db/db_cdbprofileitem.h"
#include "db/db_dbprofile.h"

class COsXmlTask;

const int DB_PROFILE_LOCALE_COUNT = 32;
const unsigned int DB_PROFILE_LOCALE_KEY_SIZE = 16;

// One localized name: a key such as "l_de_deu" and its text; free while
// the key is empty.
struct DbProfileLocale {
  char szKey[DB_PROFILE_LOCALE_KEY_SIZE];
  char szText[DB_PROFILE_NAME_SIZE];
};

struct DbProfileItemBody {
  bool blIsProfileDatabaseResource;
  bool blIsProfileHidden;
  bool blIsProfileDefault;
  bool blIsProfileInstalled;
  bool blIsProfileReadonly;
  bool blIsProfileUser;
  bool blIsProfileFiltered;
  CDatabase* pdatabase;
  DbProfileLocale* pdbprofilelocale;  // DB_PROFILE_LOCALE_COUNT entries, or null
  DbProfileShare* pdbprofileshare;
  COsXmlTask* posxmltaskReport;
  char szVersion[16];
  char szFamily[32];
  char szFilename[DB_PROFILE_PATH_SIZE];
  char szGraphicFilename[DB_PROFILE_PATH_SIZE];
  char szGroup[DB_PROFILE_GROUP_SIZE];
  char szId[32];
  char szType[32];
  const char* szInstalledDir;
  const char* szInstalledGraphicsDir;
  char szName[DB_PROFILE_NAME_SIZE];
  const char* szUserDir;
  const char* szUserGraphicsDir;
  // While an application runs: a transport time-out response was refused.
  bool blDiscardedTransportResponse;
};

#endif
