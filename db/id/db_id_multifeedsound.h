// The sound file that signals a multifeed.  The setting holds the path of a
// copy in the user profile's "sounds" folder.
#ifndef DB_ID_MULTIFEEDSOUND_H
#define DB_ID_MULTIFEEDSOUND_H

#include "db/db_cdbstring.h"

class CMULTIFEEDSOUND : public CDbString {
 public:
  using CDbString::CDbString;
  ~CMULTIFEEDSOUND() override {}
  EOSSTS Validate(int a_iWindow, const char* a_szValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;

 private:
  struct Folders {
    char szUser[OS_PATH_SIZE];
    char szInstalled[OS_PATH_SIZE];
  };
  static bool ReadFolders(Folders* a_pfolders);
};

#endif
