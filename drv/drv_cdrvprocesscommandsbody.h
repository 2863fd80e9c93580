// The command object's body: the links it works through and the fields the
// handlers of one task fill in and read back.  Text fields are written only
// through the bounded copy: an element text that does not fit is not copied
// and the field keeps what it held.
#ifndef DRV_CDRVPROCESSCOMMANDSBODY_H
#define DRV_CDRVPROCESSCOMMANDSBODY_H

#include "db/db_dbrecords.h"

class CDatabase;
class CDev;
class CDriver;
class CDrvCommandFsm;
class CDrvGui;
class COsXml;

const unsigned long DRV_TEXT_SIZE = 1024;
// Room of the device-reply buffer of the custom document type commands.
const unsigned long DRV_DEVICE_REPLY_SIZE = 131072;

// A data file named by a command: downloadbegin's and set's.
struct DrvDataFile {
  char szFileName[DRV_TEXT_SIZE];
  int iDataSize;
  int iDataOffset;
};

// Cleared as a whole at the start of every <get> and every <set>.
struct DrvCommandArea {
  char szGetId[DRV_TEXT_SIZE];
  char* szSetValue;  // heap copy of a set command's value text
  DrvDataFile datafile;
};

// Cleared as a whole at the start of <create> and of <destroy>.
struct DrvCreateDestroy {
  char szId[255];
  char szWindowTag[255];
  char szWindowTagSecond[255];
  char szCameraType[64];
  char szImageFormat[64];
  char szLink[255];
  char szOverride[64];
  char szProfileItemText[DRV_TEXT_SIZE];
};

struct DrvProcessCommandsBody {
  // Parses the texts the device side returns.
  COsXml* posxmlReply;
  CDrvCommandFsm* pdrvcommandfsm;
  CDatabase* pdatabase;
  CDev* pdev;
  CDrvGui* pdrvgui;
  CDriver* pdriver;
  DrvCommandArea commandarea;
  // Shared scratch text of one task: the caller name, then the profile
  // directory of an interface open; ids, element names and status words
  // of other commands.
  char szGeneral[DRV_TEXT_SIZE];
  char szDiagnosticType[DRV_TEXT_SIZE];
  char szDiagnosticValue[DRV_TEXT_SIZE];
  DrvCreateDestroy createdestroy;
  unsigned int u32SimulationFlagCount;
  DbDebug* pdbdebug;
  DbSimulation* pdbsimulation;
  char szExportAction[128];
  char szFileName[DRV_TEXT_SIZE];
  char szSecondText[DRV_TEXT_SIZE];
  bool blSaveImages;
  char szModelDirectory[128];
  bool blSkipCreation;
  char* pszDeviceReply;
};

#endif
