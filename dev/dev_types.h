// The device layer's vocabulary, shared by the facade, its body, the links
// to the device-side libraries and their callers: device status codes,
// driver events, the codes of the message procedure, caller kinds, library
// modes, stop actions, meter command types, the log record and the record a
// PnP-change procedure receives.
#ifndef DEV_TYPES_H
#define DEV_TYPES_H

#include "db/db_cdbconfig.h"
#include "os/os_types.h"

// The device status that almost every device-layer operation returns.  The
// host word of each code is what GetLexiconStatus answers; several codes
// share the word "fail".
enum EDEVSTS : unsigned int {
  DEV_STS_SUCCESS = 0,
  DEV_STS_FAIL = 1,
  DEV_STS_BADARG = 2,
  DEV_STS_BUSY = 3,
  DEV_STS_CALIBRATIONREQUIRED = 4,
  DEV_STS_CANCEL = 5,
  DEV_STS_CLEANGUIDES = 6,
  DEV_STS_COVEROPEN = 7,
  DEV_STS_CRITICALERROR = 8,
  DEV_STS_DISCONNECTED = 9,
  DEV_STS_DOUBLEDOCUMENT = 10,
  DEV_STS_ECDOCUSTOMLEARNFAIL = 11,
  DEV_STS_ENDOFJOB = 12,
  DEV_STS_ENDOFOUTPUT = 13,
  DEV_STS_LAMPSWARMINGUP = 14,
  DEV_STS_LOWMEMORY = 15,
  DEV_STS_NOFEEDERFOUND = 16,
  DEV_STS_NOIMAGEAVAILABLE = 17,
  DEV_STS_NOPRINTHEADFOUND = 18,
  DEV_STS_NOTCOMPLETE = 19,
  DEV_STS_NOTENOUGHCOLOR = 20,
  DEV_STS_NOTENOUGHPAGES = 21,
  DEV_STS_NOWHITEPATCHFOUND = 22,
  DEV_STS_PAPERJAM = 23,
  DEV_STS_PROCESSERROR = 24,
  DEV_STS_NOMEDIA = 25,
  DEV_STS_ENDOFSHEET = 26,
  DEV_STS_ENDOFMESSAGES = 27,
  DEV_STS_BLANKIMAGE = 28,
  DEV_STS_USERACTION = 29,
  DEV_STS_USERINPUT = 30,
  DEV_STS_NOTOWNER = 31,
  DEV_STS_LAST = 32,
};

// A driver event; 0 marks an empty slot of the event table.
enum EDEVEVENT : unsigned int {
  DEV_EVENT_UNDEFINED = 0,
  DEV_EVENT_DEVICEBUTTON = 1,
  DEV_EVENT_DEVICEOFFLINE = 2,
  DEV_EVENT_DEVICEONLINE = 3,
  DEV_EVENT_IMAGEAVAILABLE = 4,
  DEV_EVENT_LAMPSWARMING = 5,
  DEV_EVENT_MULTIFEED = 6,
  DEV_EVENT_OPENCOMPLETE = 7,
  DEV_EVENT_PAPERJAM = 8,
  DEV_EVENT_UIBUTTON = 9,
  DEV_EVENT_IDMODIFIED = 10,
  DEV_EVENT_PNPCHANGE = 11,
  DEV_EVENT_LAST = 12,
};

// The room the event list needs: every one of the 32 slots listed with its
// value and folder whole, and the report inquiry an open completion brings
// along; the reply builder that answers the host's poll has this capacity.
const unsigned int DEV_EVENT_LIST_REPLY_SIZE = 0x40000;

// The dialog argument of the message procedure.  The device layer hands the
// codes on and never interprets them; the GUI bridge turns them into dialogs.
enum EDEVDLG : unsigned int {
  DEV_DLG_UNDEFINED = 0,
  DEV_DLG_CALIBRATE = 1,
  DEV_DLG_DIAGNOSTIC = 2,
  DEV_DLG_FIRMWAREDOWNLOAD = 3,
  DEV_DLG_MESSAGE = 4,
  DEV_DLG_POWERUP = 5,
  DEV_DLG_SCANNING = 6,
  DEV_DLG_GUI = 7,  // the GUI itself is created or destroyed
  DEV_DLG_DEVICESELECTION = 8,
};

// The message within the dialog.  Codes 3, 4 and 5 all clear the dialog;
// with DEV_DLG_GUI, 23 destroys the GUI and the DEV_MSG_GUI* modes create it.
enum EDEVMSG : unsigned int {
  DEV_MSG_UNDEFINED = 0,
  DEV_MSG_CANCELING = 1,
  DEV_MSG_CALIBRATING = 2,
  DEV_MSG_CLEAR = 3,
  DEV_MSG_CLEAR2 = 4,
  DEV_MSG_CLEAR3 = 5,
  DEV_MSG_DEVICEOFFLINE = 6,
  DEV_MSG_DOWNLOADINGFIRMWARE = 7,
  DEV_MSG_FAILURE = 8,
  DEV_MSG_INFORMATION = 9,
  DEV_MSG_INITIALIZING = 10,
  DEV_MSG_MULTIFEED = 11,
  DEV_MSG_NOPAPER = 12,
  DEV_MSG_PAPERJAM = 13,
  DEV_MSG_SCANFROMFEEDERORFLATBED = 15,
  DEV_MSG_SHOW = 16,
  DEV_MSG_SUCCESS = 17,
  DEV_MSG_WAITINGFORPAPER = 18,
  DEV_MSG_LAMPSWARMINGUP = 19,
  DEV_MSG_EXCLAMATIONBOX = 20,
  DEV_MSG_ERRORBOX = 21,
  DEV_MSG_GUIABOUT = 22,
  DEV_MSG_GUIDESTROY = 23,
  DEV_MSG_GUISCAN = 24,
  DEV_MSG_GUISCANADVANCED = 25,
  DEV_MSG_GUISCANPREVIEW = 26,
  DEV_MSG_GUISETUP = 27,
  DEV_MSG_GUISETUPADVANCED = 28,
  DEV_MSG_GUISETUPEOL = 29,
  DEV_MSG_GUISETUPIAPRINTER = 30,
  DEV_MSG_GUISETUPNOIAPRINTER = 31,
  DEV_MSG_GUISETUPNOIAPRINTEROCP = 32,
  DEV_MSG_GUISETUPSERVICE = 33,
  DEV_MSG_NOTHING = 34,
  DEV_MSG_TESTING = 35,
  DEV_MSG_GUISETUPSORTBARCODE = 36,
};

// The buttons the message offers; any other value means "cancel".
enum EDEVBUTTONS : unsigned int {
  DEV_BUTTONS_NONE = 0,
  DEV_BUTTONS_OK = 1,
  DEV_BUTTONS_CANCEL = 2,
  DEV_BUTTONS_OKCANCEL = 3,
  DEV_BUTTONS_YESNO = 4,
  DEV_BUTTONS_YESNOCANCEL = 5,
};

// The caller kind handed to InterfaceOpen, from the caller name of the
// host's interfaceopen: "wia", "sti", or anything else.
enum EDEVDRIVER : unsigned int {
  DEV_DRIVER_UNDEFINED = 0,
  DEV_DRIVER_DEFAULT = 1,
  DEV_DRIVER_WIA = 2,
  DEV_DRIVER_STI = 3,
};

// The library mode the interface open hands to the device-manager link; the
// flatbed-only mode also sends the device file name to the flatbed half.
enum EDEVWIAMODE : unsigned int {
  DEV_WIAMODE_NONE = 0,
  DEV_WIAMODE_ADF = 1,
  DEV_WIAMODE_ADFANDFLATBED = 2,
  DEV_WIAMODE_FLATBED = 3,
};

// What ScanRequestStop does.
enum EDEVSTOPACTION : unsigned int {
  DEV_STOPACTION_UNDEFINED = 0,
  DEV_STOPACTION_STOPFEEDER = 1,    // ask the device to stop feeding; the scan ends cancelled
  DEV_STOPACTION_CANCEL = 2,        // stop the scan thread; the scan ends cancelled
  DEV_STOPACTION_DISCONNECTED = 3,  // stop the scan thread; the scan ends disconnected
};

// The command type of SendMeterCommand.
enum EDEVCMDTYPE : unsigned int {
  DEV_CMDTYPE_SET = 0,
  DEV_CMDTYPE_GET = 1,
};

// Both halves of a device, where an operation accepts both.
const EDBID_FIRMWARE DEV_FIRMWARE_BOTH = (EDBID_FIRMWARE)3;

// The connection status GetDeviceStatus answers.
enum : int {
  DEV_DEVICESTATUS_NOBODY = 0,
  DEV_DEVICESTATUS_OFFLINE = 1,
  DEV_DEVICESTATUS_ONLINE = 2,
  DEV_DEVICESTATUS_NOTONLINE = 3,
};

// The message procedure the caller of SessionBegin supplies: dialog,
// message, an optional text (a label name or the text itself), a time-out
// value and the buttons.
typedef void (*DevMessageProc)(EDEVDLG, EDEVMSG, char*, int, EDEVBUTTONS);

// What a registered PnP-change procedure receives: the context pointer given
// at registration, then the PnP-change text.
struct DevCallBackData {
  void* pvArg;
  const char* szText;
};

// One log of the scanner or of the driver.  The data is tracked memory the
// record owns: the log text, or the names buffer of the second and later
// data files of a log report, each name NUL-terminated at its offset.
const int DEV_LOG_TEXT_SIZE = 512;
const int DEV_LOG_DATAFILES = 96;
struct DeviceLog {
  EDBID_FIRMWARE edbidfirmware;
  unsigned int u32LogType;  // the DB_ID_LOG value
  char szName[DEV_LOG_TEXT_SIZE];
  char* pData;
  int iDataSize;
  int iDataCapacity;
  bool blDeleteAfterPackaging;
  char szFileName[DEV_LOG_TEXT_SIZE];
  int aiDataFileOffset[DEV_LOG_DATAFILES];
  char szCdName[DEV_LOG_TEXT_SIZE];
  char szCdVersion[DEV_LOG_TEXT_SIZE];
};

#endif
