// The stamp graphic: its values are the graphic files of the user's stamp
// folder, read afresh at every session and whenever the folder's count
// changes.  Each file's full path is the value's word, so a profile keeps
// the graphic by its path and the selection survives a rebuild as long as
// that file is still listed.
#ifndef DB_ID_STAMPGRAPHICFILENAME_H
#define DB_ID_STAMPGRAPHICFILENAME_H

#include "db/db_cdbenum.h"

class CSTAMPGRAPHICFILENAME : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPGRAPHICFILENAME() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

// The stamp folder ("stamps" in the user profile directory) into a_szPath
// (512 bytes); empty when there is no user profile directory or the path
// does not fit.
void GetStampGraphicPath(CSTAMPGRAPHICFILENAME* a_pdatum, char* a_szPath);

// Rebuilds the value table and the lists from the folder; 0, or 1 when a
// table or a text cannot be had (the datum is then left without values).
int BuildListFromFolderContents(CSTAMPGRAPHICFILENAME* a_pdatum, const char* a_szFolder);

// How many values a build would list now; 0 when the folder cannot be read.
unsigned int CountFolderContents(CSTAMPGRAPHICFILENAME* a_pdatum, const char* a_szFolder);

#endif
