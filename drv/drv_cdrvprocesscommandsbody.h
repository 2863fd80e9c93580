// The command object's body: the links it works through and the fields the
// handlers of one task fill in and read back.  Text fields are written only
// through the bounded copy; an element text that does not fit its field
// refuses the task (CDrvProcessCommands::TakeElementText), so that no
// handler reads a field the text left as it was.
#ifndef DRV_CDRVPROCESSCOMMANDSBODY_H
#define DRV_CDRVPROCESSCOMMANDSBODY_H

#include "db/db_dbrecords.h"
#include "dev/dev_types.h"

class CDatabase;
class CDev;
class CDriver;
class CDrvCommandFsm;
class CDrvGui;
class COsXml;
class COverride;

const unsigned long DRV_TEXT_SIZE = 1024;
// Room of the report of one output image.
const int DRV_IMAGE_REPORT_SIZE = 65536;

// A data file named by a command: downloadbegin's and set's.
struct DrvDataFile {
  char szFileName[DRV_TEXT_SIZE];
  int iDataSize;
  int iDataOffset;
};

// The most values an <enum> or a <list> of a set command holds.
const unsigned int DRV_SET_VALUES_MAX = 1024;
const unsigned long DRV_WINDOWTAG_SIZE = 255;

// The <range> given after one field of a <region>.
struct DrvRegionRange {
  unsigned int u32Present;  // 2 minimum, 4 maximum, 8 step
  int iMin;
  int iMax;
  int iStep;
};

// The parts of a <region>, in the order of their fields 1 to 5.
enum EDRIVERREGIONRANGE : int {
  DRV_REGION_NONE = 0,
  DRV_REGION_OFFSETX = 1,
  DRV_REGION_OFFSETY = 2,
  DRV_REGION_WIDTH = 3,
  DRV_REGION_HEIGHT = 4,
  DRV_REGION_SKEWANGLE = 5,
  DRV_REGION_FIELDS = 5
};

// What one <set> was given.  The value lists are read only up to their
// counts, so a new set clears the counts and leaves the tables.
struct DrvSetFields {
  unsigned long long u64Form;       // EDRIVERSETTYPE bits
  char szSide[DRV_TEXT_SIZE];       // <cameratype>
  char szImage[DRV_TEXT_SIZE];      // <windowtype>
  unsigned long long u64Arguments;  // the parts of the sub-element being collected
  int aiRegion[DRV_REGION_FIELDS];  // x offset, y offset, width, height, skew angle
  int iRangeMin;
  int iRangeMax;
  int iRangeStep;
  unsigned int u32EnumCount;
  int aiEnum[DRV_SET_VALUES_MAX];
  unsigned int u32ListCount;
  char aszList[DRV_SET_VALUES_MAX][DRV_WINDOWTAG_SIZE];
  DrvRegionRange aregionrange[DRV_REGION_FIELDS + 1];
};

// Cleared at the start of every <get> and every <set>.
struct DrvCommandArea {
  char szId[DRV_TEXT_SIZE];  // the id of <get>, <set> or <reset>
  char* szSetValue;  // heap copy of a set command's value text
  DrvDataFile datafile;
  DrvSetFields set;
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
  // Parses the override documents a set command reads.
  COverride* poverride;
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
  // The package file of import and export, cleared at the start of each.
  char szFileName[DRV_TEXT_SIZE];
  char szSecondText[DRV_TEXT_SIZE];
  bool blSaveImages;
  char szModelDirectory[128];
  bool blSkipCreation;
  // The region field given last; only <id> clears it.
  int iSetRegionField;
  // The form bits of every <set> of one <setmany>.
  unsigned long long u64SetManyForm;
  char szRenameId[DRV_TEXT_SIZE];
  char szRenameText[DRV_TEXT_SIZE];
  // The graphic a create or a rename names, and whether it named one:
  // cleared at the start of each, so that a command without it hands on
  // no file an earlier command named.
  char szGraphicFileName[DRV_TEXT_SIZE];
  bool blGraphicNamed;
  // setupscan, cancel and sharedsettings.
  bool blSetupFlag;
  bool blDeviceOnline;
  char* pszTwainDirectTask;  // heap copy of the task's JSON text
  bool blModal;
  int iUiMode;  // the EDEVMSG of the GUI window to create
  // The session begin: the list that the host's <setsupport> fills now,
  // the profile item it asked for, and the GUI's message procedure.
  char szSetSupportList[DRV_TEXT_SIZE];
  char szProfileItemValue[DRV_TEXT_SIZE];
  DevMessageProc pfnMessageProc;
  // The report of the image <getoutput> hands out (DRV_IMAGE_REPORT_SIZE).
  char* pszImageReport;
};

#endif
