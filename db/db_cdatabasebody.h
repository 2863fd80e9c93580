// The members of the settings database.
#ifndef DB_CDATABASEBODY_H
#define DB_CDATABASEBODY_H

#include <atomic>
#include <mutex>

#include "db/db_cdatabase.h"
#include "db/db_dbrecords.h"
#include "db/db_dbreentrantlock.h"
#include "db/db_dbresetmemo.h"

class CDbDatum;
class CDbFrame;
class CDbLabel;
class CDbLookup;
class CDbNotify;
class CDbVersion;
class CDbProfileList;
class CDbSorter;
class COsXmlTask;

// The reply task starts at 384 KiB and grows with its reply: a host's list
// is never cut for its length, and a change is never answered fail because
// its report is long.  The largest reply the design allows (the profile
// list of every slot at the longest texts, some 10 MiB at worst, with the
// change report of every setting) stays far below the limit, which only a
// runaway reaches.
const unsigned int DB_REPLY_TASK_SIZE = 0x60000;
const unsigned int DB_REPLY_TASK_MOST = 64u * 1024u * 1024u;
const int DB_ENCRYPTION_PROFILE_SIZE = 2048;
const int DB_LAST_ERROR_SIZE = 1024;

// One message waiting to be relayed between the two device components.
struct DbMailbox {
  char* szText;
  unsigned int u32Capacity;
};

struct DatabaseBody {
  DbReentrantLock mutex;
  // The device-XML task is one object: a configuration series holds this
  // from its first document to its last send, so that two series never
  // write into it or send from it at once.  Taken before the database lock.
  std::mutex mutexSeries;
  bool blConstructed = false;
  CDbLookup* pdblookup = nullptr;
  CDbLabel* pdblabel = nullptr;
  CDbFrame* pdbframe = nullptr;
  CDbNotify* pdbnotify = nullptr;
  CDbVersion* pdbversion = nullptr;
  CDbProfileList* pdbprofilelist = nullptr;
  CDbConfig* pdbconfig = nullptr;
  CDbSorter* pdbsorter = nullptr;
  CDbIa* pdbia = nullptr;
  COsXmlTask* posxmltask = nullptr;
  int iTaskId = 0;
  int iReplyId = 0;
  char szLastIaError[DB_LAST_ERROR_SIZE] = {};
  char szLastPrinterError[DB_LAST_ERROR_SIZE] = {};
  // Set by the device layer and the copy rules, read by any thread.
  std::atomic<EDBSCANSOURCE> edbscansource{DB_SCANSOURCE_UNKNOWN};
  std::atomic<int> iCopyImages{0};
  bool blSetAlwaysStores = false;
  DbOverride dboverride = {};
  std::atomic<EDBID_FIRMWARE> edbidfirmwareForceDownload{DB_FIRMWARE_NONE};
  DbEcdoCustomSettings dbecdocustomsettings = {};
  DbMailbox amailbox[2] = {};
  char aszModelName[DB_FIRMWARE_COUNT][DB_MODEL_NAME_SIZE] = {};
  char aszWire[DB_FIRMWARE_COUNT][DB_MODEL_NAME_SIZE] = {};
  DbDebug dbdebug = {};
  DbSimulation dbsimulation = {};
  char szEncryptionProfile[DB_ENCRYPTION_PROFILE_SIZE] = {};
  union {
    DbColorTableHeader dbcolortableheader;
    unsigned char au8Area[DB_COLORTABLE_AREA_SIZE];
  } colortable = {};
  DbEcdoHeader dbecdoheader = {};
  DbEcdoCustomHeader dbecdocustomheader = {};
  // The passes of the setting rules over every setting object run so far
  // (value, access and default passes).
  std::atomic<unsigned long long> u64RulePasses{0};
  DbResetMemo dbresetmemo;
  CDbDatum* apdbdatumUndefined[2] = {};
  CDbDatum* apdbdatumLast[2] = {};
};

#endif
