// The record behind the profile list's body, shared by its sources.
#ifndef DB_CDBPROFILELISTBODY_H
#define DB_CDBPROFILELISTBODY_H

#include <vector>

#include "db/db_cdbprofilelistimpl.h"

// One entry of the user profile folder an export found: a folder (1) or a
// regular file (2), its size and its absolute path.
struct DbProfileExportEntry {
  int iType;
  unsigned int u32Size;
  char szPath[DB_PROFILE_PATH_SIZE];
};

struct DbProfileListBody {
  CDatabase* pdatabase;
  unsigned int u32Count;  // the count asked for at construction, recorded only
  unsigned int u32Current;
  CDbProfileItem* apdbprofilelist[DB_PROFILE_SLOTS];
  std::vector<DbProfileExportEntry> exportchain;  // the entries of the export under way
  COsXmlTask* posxmltaskReport;
  char szInstalledDir[DB_PROFILE_PATH_SIZE];
  char szInstalledGraphicsDir[DB_PROFILE_PATH_SIZE];
  char szUserDir[DB_PROFILE_PATH_SIZE];
  char szUserGraphicsDir[DB_PROFILE_PATH_SIZE];
  char szSharedUserDir[DB_PROFILE_PATH_SIZE];
  char szSharedUserGraphicsDir[DB_PROFILE_PATH_SIZE];
  bool blLoadedButNotSet;
  char szRemembered[DB_PROFILE_PATH_SIZE];
};

#endif
