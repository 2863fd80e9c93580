// The settings whose values live in the scanner: meters, magnification
// factors, indexing counters, the image address, the clock, the serial
// number, the power timers, the paper source and the diagnostic actuators.
// Once a session is open a read of such a setting first fetches the value
// from the device and a write sends it there.  Each callback is one rule:
// the guards that leave the stored value alone, the device operation and
// the half it goes to.  Database state 1 marks a device exchange in
// progress: the report that answers it stores into the same setting
// without reaching the device again.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "os/os_coslog.h"

namespace {

// What ends a callback without effect.
enum : unsigned int {
  // Each guard is one bit, so a rule joins them with | and Blocked stops at the first one that
  // holds. The bits below that name a state are matched by the table in Blocked, all but
  // G_NODIAGNOSTIC, which holds when its state is absent.
  G_DEVICEUPDATE = 1u << 0,   // state 1: an exchange is in progress
  G_PROFILELOAD = 1u << 1,    // state 3
  G_GUIDISPATCHER = 1u << 2,  // state 5
  G_DIAGNOSTIC = 1u << 3,     // state 7: a diagnostic session owns the device
  G_GUISETVALUE = 1u << 4,    // state 11
  G_GUIREPORT = 1u << 5,      // state 14
  G_SENDCONFIG = 1u << 6,     // state 16
  G_NODIAGNOSTIC = 1u << 7,   // state 7 clear
  // These three ask about the moment rather than a database state: DB_ID_PREVIEWMODE equal to 2, a
  // scan that is running, and a device status other than online.
  G_PREVIEW = 1u << 8,
  G_SCANNING = 1u << 9,
  G_OFFLINE = 1u << 10,
  G_NOTADF = 1u << 11,   // the firmware half is not 1
  G_FLATBED = 1u << 12,  // the firmware half is 2
};

// A read is dropped in more situations than a write: during a preview, a scan, a diagnostic
// session or a GUI set, the caller gets the value already stored instead of starting an exchange.
const unsigned int kGetter = G_DEVICEUPDATE | G_DIAGNOSTIC | G_PREVIEW | G_GUISETVALUE | G_SCANNING | G_OFFLINE;
// A write is held back only by a running exchange or a device that is not online. The first is
// what keeps a reported value from being sent straight back to the scanner.
const unsigned int kSetter = G_DEVICEUPDATE | G_OFFLINE;
// An actuator needs state 7 to be set, while kGetter needs it clear, so reading a meter and moving
// a part exclude each other.
const unsigned int kActuator = G_DEVICEUPDATE | G_NODIAGNOSTIC | G_PREVIEW | G_SCANNING | G_OFFLINE;
// States 3 and 5 are added here, so a value that arrives with a profile load or from the
// dispatcher is stored without being sent. The paper source uses this mask too.
const unsigned int kPower = G_DEVICEUPDATE | G_PROFILELOAD | G_GUIDISPATCHER | G_OFFLINE;

// The value picks the branch in RunDeviceValueRule. The last three operations are answered before
// the device link is checked, so they also work when there is no CDevDevice.
enum Operation {
  OP_GETCONFIG,
  OP_SETCONFIG,
  OP_METERGET,
  OP_METERSET,
  OP_DIAGNOSTIC,
  OP_POWER,
  OP_SERIALGET,
  OP_SERIALSET,
  OP_FEEDERLOADED,
  OP_DEVICEONLINE,
  OP_ECDO,
};

// The half an operation goes to: the ADF, or the current DB_ID_FIRMWARE.
enum Half { HALF_ADF, HALF_FIRMWARE };

// There is one constant of this type behind each callback. The edbid is what the device is asked
// about, while the datum the callback changes or compares comes from the database's callback info.
struct Rule {
  EDBID edbid;
  unsigned int u32Guards;
  Operation eop;
  // OP_POWER does not use this, since SendPower walks the halves by itself.
  Half ehalf;
  // When true, the result of the device call is handed to SetDeviceStatusCallback. When false, the
  // result is dropped, and in both cases the database is told the callback succeeded.
  bool blKeepStatus;
  int iCycle;  // an actuator's value run by the diagnostic thread, else 0
};

// Returns true when the callback has nothing to do. Nothing is changed here, and a guard is
// evaluated only if its bit is in the rule, so a rule with no guards and no cycle value always
// passes.
bool Blocked(CDevImpl* a_pbody, CDatabase* a_pdatabase, CDbDatum* a_pdbdatum, const Rule& a_rule) {
  const unsigned int guards = a_rule.u32Guards;
  // This table pairs a guard bit with the state whose presence blocks. A new guard of that kind
  // needs only a row here, while a guard that blocks on absence needs its own test, like the one
  // after the loop.
  const struct {
    unsigned int u32Guard;
    int iState;
  } states[] = {{G_DEVICEUPDATE, DB_STATE_DEVICEUPDATE},   {G_PROFILELOAD, DB_STATE_PROFILELOAD},
                {G_GUIDISPATCHER, DB_STATE_GUIDISPATCHER}, {G_DIAGNOSTIC, DB_STATE_DIAGNOSTIC},
                {G_GUISETVALUE, DB_STATE_GUISETVALUE},     {G_GUIREPORT, DB_STATE_GUIREPORT},
                {G_SENDCONFIG, DB_STATE_SENDCONFIG}};
  for (const auto& state : states)
    if ((guards & state.u32Guard) && a_pdatabase->TestDbState(state.iState)) return true;
  if ((guards & G_NODIAGNOSTIC) && !a_pdatabase->TestDbState(DB_STATE_DIAGNOSTIC)) return true;
  if ((guards & G_PREVIEW) && a_pdatabase->GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2) return true;
  if ((guards & G_SCANNING) && a_pbody->ScanIsScanning()) return true;
  if ((guards & G_OFFLINE) && a_pbody->GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE) return true;
  // The two firmware guards are not opposites: G_NOTADF lets only the ADF pass, while G_FLATBED
  // stops only the flatbed. The magnification reads use the first because they address the ADF
  // whatever half is current.
  const EDBID_FIRMWARE firmware = a_pdatabase->GetFirmware();
  if ((guards & G_NOTADF) && firmware != DB_FIRMWARE_ADF) return true;
  if ((guards & G_FLATBED) && firmware == DB_FIRMWARE_FLATBED) return true;
  // The cycle value is stored but not sent, because the diagnostic thread reads it and does the
  // toggling. Writing 3 to the cooling fan therefore ends here, while 1 or 2 goes on to
  // DiagnosticRun. The flatbed cycles on 4 because the thread uses 3 as one of its two positions.
  // A rule with 0 skips the database read.
  return a_rule.iCycle && a_pdatabase->GetCurrentLongNoCallback(a_pdbdatum) == a_rule.iCycle;
}

// The power settings go to the feeder and then to a flatbed; the
// power-off timeout points the database's download target at the half it
// configures and puts it back afterwards.
EDEVSTS SendPower(CDevDevice* a_plink, CDatabase* a_pdatabase, EDBID a_edbid) {
  // Only the timeout needs the download target moved; the two other power settings are sent with
  // the target left as it is.
  const bool target = a_edbid == DB_ID_POWEROFFTIMEOUT;
  // This has to be read before the loop, which overwrites the target for each half it visits.
  const EDBID_FIRMWARE remembered = a_pdatabase->GetEdbidFirmwareForceDownload();
  EDEVSTS edevsts = DEV_STS_SUCCESS;
  // The feeder comes first and is sent to without a condition. The flatbed follows only when the
  // model configuration has a flatbed directory; otherwise the break ends the loop after one pass.
  for (EDBID_FIRMWARE half : {DB_FIRMWARE_ADF, DB_FIRMWARE_FLATBED}) {
    if (half == DB_FIRMWARE_FLATBED && !a_pdatabase->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER))
      break;
    // The target is set before SetConfig so that it already names the half when the setting goes
    // out.
    if (target) a_pdatabase->SetEdbidFirmwareForceDownload(half);
    edevsts = a_plink->SetConfig(half, a_edbid);
  }
  // The loop has no return inside it, so this point is reached with or without a flatbed and
  // whatever SetConfig answered.
  if (target) a_pdatabase->SetEdbidFirmwareForceDownload(remembered);
  return edevsts;
}

// The serial number the device reported, which the report parser keeps
// in the model configuration.
EDEVSTS GetSerialNumber(CDevDevice* a_plink, CDatabase* a_pdatabase, EDBID_FIRMWARE a_edbidfirmware) {
  // Models with the device-type command set are asked through a call that also takes the current
  // device type; the others are asked for the number as an ordinary setting.
  const EDEVSTS edevsts = a_pdatabase->ConfigExists("usedevicetypecommandset", DB_CONFIG_TARGET_SCANNER)
                              ? a_plink->GetSerialNumber(a_edbidfirmware, a_pdatabase->GetCurrentDeviceType())
                              : a_plink->GetConfig(a_edbidfirmware, DB_ID_SERIALNUMBER);
  // The configuration is read after the exchange, not before, because the report is what puts the
  // number there. Reading it earlier would give the number from before this request.
  const char* serial = a_pdatabase->ConfigExists("serialnumber", DB_CONFIG_TARGET_SCANNER)
                           ? a_pdatabase->ConfigGetString("serialnumber", DB_CONFIG_TARGET_SCANNER)
                           : nullptr;
  // Eight zeros stand in both when the key is missing and when its string is null. The caller
  // still has state 1 set, so if this store runs the setter's callback, Blocked ends it and the
  // number is not written back to the scanner.
  a_pdatabase->SetCurrentStringFromId(DB_ID_SERIALNUMBER, serial ? serial : "00000000");
  return edevsts;
}

// This chooses between the two command sets by the same configuration key as GetSerialNumber, so a
// model reads and writes its number in the same way. The text itself is not an argument of either
// call.
EDEVSTS SetSerialNumber(CDevDevice* a_plink, CDatabase* a_pdatabase, EDBID_FIRMWARE a_edbidfirmware) {
  return a_pdatabase->ConfigExists("usedevicetypecommandset", DB_CONFIG_TARGET_SCANNER)
             ? a_plink->SetSerialNumber(a_edbidfirmware, a_pdatabase->GetCurrentDeviceType())
             : a_plink->SetConfig(a_edbidfirmware, DB_ID_SERIALNUMBER);
}

// Whether the operation marks its exchange with state 1.
bool MarksExchange(Operation a_eop) {
  // The test lists the exceptions, so a newly added operation is marked unless it is named here.
  // As it stands, six of the eleven are marked: the get and set of configuration, meters and
  // serial number.
  return a_eop != OP_DIAGNOSTIC && a_eop != OP_POWER && a_eop != OP_FEEDERLOADED && a_eop != OP_DEVICEONLINE &&
         a_eop != OP_ECDO;
}

// The name is pasted onto kRule here and onto both CallBack and kRule where the callbacks are
// defined, so it must be spelled the same in the rule and in the callback list; a mismatch does
// not compile.
#define DEV_RULE(name, edbid, guards, op, half, keep, cycle) \
  const Rule kRule##name = {edbid, guards, op, half, keep, cycle};
// Example: in a diagnostic session, with the device online and no preview or scan, writing 1 to
// this setting passes the guards and runs DiagnosticRun on the current half. The rear lamps, rear
// exit and tray rules add G_FLATBED, so the same write does nothing while the flatbed is current.
DEV_RULE(BackgroundFront, DB_ID_DIAGBACKGROUNDFRONT, kActuator, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(BackgroundRear, DB_ID_DIAGBACKGROUNDREAR, kActuator, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(Elevator, DB_ID_DIAGELEVATOR, kActuator, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(CoolingFan, DB_ID_DIAGCOOLINGFAN, kActuator, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(FeederClutch, DB_ID_DIAGFEEDERCLUTCH, kActuator, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(FrontLamps, DB_ID_DIAGFRONTLAMPS, kActuator, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(TransportMotor, DB_ID_DIAGTRANSPORTMOTOR, kActuator, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(RearLamps, DB_ID_DIAGREARLAMPS, kActuator | G_FLATBED, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(RearExit, DB_ID_DIAGREAREXIT, kActuator | G_FLATBED, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(Tray, DB_ID_DIAGTRAY, kActuator | G_FLATBED, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 3)
DEV_RULE(Flatbed, DB_ID_DIAGFLATBED, kActuator, OP_DIAGNOSTIC, HALF_FIRMWARE, false, 4)
DEV_RULE(EnergyStar, DB_ID_ENERGYSTAR, kPower, OP_POWER, HALF_ADF, false, 0)
DEV_RULE(PowerOffTimeout, DB_ID_POWEROFFTIMEOUT, kPower, OP_POWER, HALF_ADF, false, 0)
DEV_RULE(PowerOffTimeoutEnabled, DB_ID_POWEROFFTIMEOUTENABLED, kPower, OP_POWER, HALF_ADF, false, 0)
DEV_RULE(FeederLoaded, DB_ID_FEEDERLOADED, kSetter, OP_FEEDERLOADED, HALF_ADF, false, 0)
DEV_RULE(GetMagnificationFrontX, DB_ID_MAGNIFICATIONFRONTX, kGetter | G_NOTADF, OP_GETCONFIG, HALF_ADF, true, 0)
DEV_RULE(GetMagnificationFrontY, DB_ID_MAGNIFICATIONFRONTY, kGetter | G_NOTADF, OP_GETCONFIG, HALF_ADF, true, 0)
DEV_RULE(GetMagnificationRearX, DB_ID_MAGNIFICATIONREARX, kGetter | G_NOTADF, OP_GETCONFIG, HALF_ADF, true, 0)
DEV_RULE(GetMagnificationRearY, DB_ID_MAGNIFICATIONREARY, kGetter | G_NOTADF, OP_GETCONFIG, HALF_ADF, true, 0)
DEV_RULE(SetMagnificationFrontX, DB_ID_MAGNIFICATIONFRONTX, kSetter, OP_SETCONFIG, HALF_FIRMWARE, true, 0)
DEV_RULE(SetMagnificationFrontY, DB_ID_MAGNIFICATIONFRONTY, kSetter, OP_SETCONFIG, HALF_FIRMWARE, true, 0)
DEV_RULE(SetMagnificationRearX, DB_ID_MAGNIFICATIONREARX, kSetter, OP_SETCONFIG, HALF_FIRMWARE, true, 0)
DEV_RULE(SetMagnificationRearY, DB_ID_MAGNIFICATIONREARY, kSetter, OP_SETCONFIG, HALF_FIRMWARE, true, 0)
DEV_RULE(TimeDate, DB_ID_TIMEDATE, kGetter, OP_GETCONFIG, HALF_FIRMWARE, false, 0)
DEV_RULE(TimeDateUtc, DB_ID_TIMEDATEUTC, kGetter, OP_GETCONFIG, HALF_FIRMWARE, false, 0)
DEV_RULE(GetMeterLampFront, DB_ID_METERLAMPFRONT, kGetter, OP_METERGET, HALF_FIRMWARE, false, 0)
DEV_RULE(GetMeterLampRear, DB_ID_METERLAMPREAR, kGetter | G_NOTADF, OP_METERGET, HALF_ADF, false, 0)
DEV_RULE(GetMeterPageCount, DB_ID_METERPAGECOUNT, kGetter, OP_METERGET, HALF_FIRMWARE, false, 0)
DEV_RULE(GetMeterPower, DB_ID_METERPOWER, kGetter, OP_METERGET, HALF_FIRMWARE, false, 0)
DEV_RULE(GetMeterTransport, DB_ID_METERTRANSPORT, kGetter, OP_METERGET, HALF_FIRMWARE, false, 0)
DEV_RULE(GetMeterTray, DB_ID_METERTRAY, kGetter, OP_METERGET, HALF_FIRMWARE, false, 0)
DEV_RULE(GetMeterFirstScan, DB_ID_METERFIRSTSCAN, kGetter, OP_METERGET, HALF_FIRMWARE, false, 0)
DEV_RULE(GetMeterRearExit, DB_ID_METERREAREXIT, kGetter, OP_METERGET, HALF_FIRMWARE, false, 0)
DEV_RULE(SetMeterLampFront, DB_ID_METERLAMPFRONT, kSetter, OP_METERSET, HALF_FIRMWARE, false, 0)
DEV_RULE(SetMeterLampRear, DB_ID_METERLAMPREAR, kSetter, OP_METERSET, HALF_FIRMWARE, false, 0)
DEV_RULE(SetMeterPageCount, DB_ID_METERPAGECOUNT, kSetter, OP_METERSET, HALF_FIRMWARE, false, 0)
DEV_RULE(SetMeterPower, DB_ID_METERPOWER, kSetter, OP_METERSET, HALF_FIRMWARE, false, 0)
DEV_RULE(SetMeterTransport, DB_ID_METERTRANSPORT, kSetter, OP_METERSET, HALF_FIRMWARE, false, 0)
DEV_RULE(SetMeterTray, DB_ID_METERTRAY, kSetter, OP_METERSET, HALF_FIRMWARE, false, 0)
DEV_RULE(SetMeterFirstScan, DB_ID_METERFIRSTSCAN, kSetter, OP_METERSET, HALF_FIRMWARE, false, 0)
DEV_RULE(SetMeterRearExit, DB_ID_METERREAREXIT, kSetter, OP_METERSET, HALF_FIRMWARE, false, 0)
DEV_RULE(GetSerialNumber, DB_ID_SERIALNUMBER, kGetter, OP_SERIALGET, HALF_FIRMWARE, true, 0)
DEV_RULE(SetSerialNumber, DB_ID_SERIALNUMBER, kSetter | G_PROFILELOAD, OP_SERIALSET, HALF_FIRMWARE, true, 0)
DEV_RULE(GetImageAddressScanner, DB_ID_IMAGEADDRESSSCANNER, kGetter | G_GUIREPORT, OP_GETCONFIG, HALF_ADF, true, 0)
DEV_RULE(GetIndexingDocument, DB_ID_INDEXINGDOCUMENT, kGetter | G_GUIREPORT | G_SENDCONFIG, OP_GETCONFIG, HALF_ADF,
         true, 0)
DEV_RULE(GetIndexingSheet, DB_ID_INDEXINGSHEET, kGetter | G_GUIREPORT | G_SENDCONFIG, OP_GETCONFIG, HALF_ADF, true, 0)
DEV_RULE(SetIndexingDocument, DB_ID_INDEXINGDOCUMENT, kSetter | G_GUIDISPATCHER, OP_SETCONFIG, HALF_FIRMWARE, false, 0)
DEV_RULE(SetIndexingSheet, DB_ID_INDEXINGSHEET, kSetter | G_GUIDISPATCHER, OP_SETCONFIG, HALF_FIRMWARE, false, 0)
DEV_RULE(PaperSource, DB_ID_PAPERSOURCE, kPower, OP_SETCONFIG, HALF_FIRMWARE, true, 0)
DEV_RULE(SetDeviceOnline, DB_ID_DEVICEONLINE, 0, OP_DEVICEONLINE, HALF_FIRMWARE, false, 0)
DEV_RULE(Ecdo, DB_ID_ECDO, 0, OP_ECDO, HALF_FIRMWARE, false, 0)
#undef DEV_RULE

// The registrations, in the order the database gets them.
struct Registration {
  // An id may appear twice, once for reading and once for writing, as the meters do; the pair of
  // id and callback kind tells the entries apart.
  EDBID edbid;
  EDBCALLBACK edbcallback;
  // This is a plain function pointer, so the callbacks must be static members. They find their
  // object through the user data given at registration.
  EOSSTS (*pfn)(void*);
  EDBBIN edbbin;
  // When true, the entry is registered only if the database supports the id. The indexing counters
  // and the dropout list use this; the others are registered without asking.
  bool blIfSupported;
};

}  // namespace

// One callback's run: its guards, then its device operation.
static EOSSTS RunDeviceValueRule(void* a_pvInfo, const Rule& a_rule) {
  // The untyped argument must be a DbCallbackInfo whose user data is the CDevImpl passed by
  // RegisterDeviceValueCallbacks.
  const DbCallbackInfo* info = static_cast<const DbCallbackInfo*>(a_pvInfo);
  if (!info || !info->pdatabase || !info->pvUserData) return OS_STS_FAIL;
  CDevImpl* body = static_cast<CDevImpl*>(info->pvUserData);
  CDatabase* database = info->pdatabase;
  // A blocked callback reports success because it is a normal outcome: the stored value simply
  // stands.
  if (Blocked(body, database, info->pdbdatum, a_rule)) return OS_STS_SUCCESS;
  CDevDevice* link = body->GetDevDevice();
  if (a_rule.eop == OP_DEVICEONLINE) {
    // The stored value 2 means online and clears the message; any other value shows the offline
    // message. No device call is made.
    const bool online = database->GetCurrentLongNoCallback(info->pdbdatum) == 2;
    body->MessageProc(DEV_DLG_SCANNING, online ? DEV_MSG_CLEAR3 : DEV_MSG_DEVICEOFFLINE, nullptr, 0, DEV_BUTTONS_NONE);
    return OS_STS_SUCCESS;
  }
  // The result of GetEcdo is passed on as it is, so an allocation failure there does reach the
  // database.
  if (a_rule.eop == OP_ECDO) return body->GetEcdo();
  if (a_rule.eop == OP_FEEDERLOADED) {
    const int loaded = body->ScanIsFeederLoaded(false);
    // An answer of 0 is stored as 1 and other answers unchanged, so 0 is never stored here: 0
    // becomes 1, and 2 stays 2.
    database->ForceCurrentLong(info->pdbdatum, loaded == 0 ? 1 : loaded);
    return OS_STS_SUCCESS;
  }
  // From here on every operation talks to the device, so a missing link is a failure rather than a
  // silent skip.
  if (!link) return OS_STS_FAIL;
  const EDBID_FIRMWARE half = a_rule.ehalf == HALF_ADF ? DB_FIRMWARE_ADF : database->GetFirmware();
  const bool mark = MarksExchange(a_rule.eop);
  // The mark is set before the call because the report can store into this setting while the call
  // is still running. Without it, that store would pass the guards and start another exchange.
  if (mark) database->SetDbState(DB_STATE_DEVICEUPDATE);
  EDEVSTS edevsts = DEV_STS_SUCCESS;
  switch (a_rule.eop) {
    case OP_GETCONFIG:
      edevsts = link->GetConfig(half, a_rule.edbid);
      break;
    case OP_SETCONFIG:
      edevsts = link->SetConfig(half, a_rule.edbid);
      break;
    case OP_METERGET:
    // Both meter directions share this branch, and only the command type differs.
    case OP_METERSET:
      edevsts = body->SendMeterCommand(half, a_rule.eop == OP_METERGET ? DEV_CMDTYPE_GET : DEV_CMDTYPE_SET,
                                       a_rule.edbid, nullptr);
      break;
    case OP_DIAGNOSTIC:
      edevsts = link->DiagnosticRun(half, a_rule.edbid);
      break;
    case OP_POWER:
      edevsts = SendPower(link, database, a_rule.edbid);
      break;
    case OP_SERIALGET:
      edevsts = GetSerialNumber(link, database, half);
      break;
    case OP_SERIALSET:
      edevsts = SetSerialNumber(link, database, half);
      break;
    // The three operations answered above never get here.
    default:
      break;
  }
  // This runs before the mark is cleared, so a marked operation reports its status while state 1
  // is still set.
  if (a_rule.blKeepStatus) body->SetDeviceStatusCallback(edevsts);
  // No path returns between setting the mark and this line. An early return added in between would
  // leave state 1 set and block nearly all the callbacks from then on.
  if (mark) database->ClearDbState(DB_STATE_DEVICEUPDATE);
  return OS_STS_SUCCESS;
}

// The list macro applies this to each callback name and so defines one thin member function per
// name. A new setting needs its name in that list, a rule and an entry in the registrations.
#define DEV_DEFINE_DEVICE_VALUE_CALLBACK(name) \
  EOSSTS CDevImpl::CallBack##name(void* a_pvInfo) { return RunDeviceValueRule(a_pvInfo, kRule##name); }
DEV_DEVICE_VALUE_CALLBACKS(DEV_DEFINE_DEVICE_VALUE_CALLBACK)
#undef DEV_DEFINE_DEVICE_VALUE_CALLBACK

void CDevImpl::RegisterDeviceValueCallbacks() {
  const EDBCALLBACK getLong = DB_CALLBACK_GETLONG, getText = DB_CALLBACK_GETSTRING, setLong = DB_CALLBACK_SETLONG,
                    setText = DB_CALLBACK_SETSTRING;
  const EDBBIN machine = DB_BIN_MACHINE;
  // The callback kind must fit the type of the setting: the clock, the serial number, the image
  // address and the first-scan meter are text, while the other readable and writable settings here
  // are long values.
  const Registration registrations[] = {
      {DB_ID_DIAGBACKGROUNDFRONT, setLong, CallBackBackgroundFront, machine, false},
      {DB_ID_DIAGBACKGROUNDREAR, setLong, CallBackBackgroundRear, machine, false},
      {DB_ID_DIAGELEVATOR, setLong, CallBackElevator, machine, false},
      {DB_ID_DIAGCOOLINGFAN, setLong, CallBackCoolingFan, machine, false},
      {DB_ID_ENERGYSTAR, setLong, CallBackEnergyStar, machine, false},
      {DB_ID_POWEROFFTIMEOUT, setLong, CallBackPowerOffTimeout, machine, false},
      {DB_ID_POWEROFFTIMEOUTENABLED, setLong, CallBackPowerOffTimeoutEnabled, machine, false},
      {DB_ID_DIAGFEEDERCLUTCH, setLong, CallBackFeederClutch, machine, false},
      {DB_ID_DIAGFRONTLAMPS, setLong, CallBackFrontLamps, machine, false},
      {DB_ID_DIAGREARLAMPS, setLong, CallBackRearLamps, machine, false},
      {DB_ID_DIAGREAREXIT, setLong, CallBackRearExit, machine, false},
      {DB_ID_DIAGTRANSPORTMOTOR, setLong, CallBackTransportMotor, machine, false},
      {DB_ID_DIAGTRAY, setLong, CallBackTray, machine, false},
      {DB_ID_DIAGFLATBED, setLong, CallBackFlatbed, machine, false},
      {DB_ID_FEEDERLOADED, getLong, CallBackFeederLoaded, machine, false},
      {DB_ID_MAGNIFICATIONFRONTX, getLong, CallBackGetMagnificationFrontX, machine, false},
      {DB_ID_MAGNIFICATIONFRONTX, setLong, CallBackSetMagnificationFrontX, machine, false},
      {DB_ID_MAGNIFICATIONFRONTY, getLong, CallBackGetMagnificationFrontY, machine, false},
      {DB_ID_MAGNIFICATIONFRONTY, setLong, CallBackSetMagnificationFrontY, machine, false},
      {DB_ID_MAGNIFICATIONREARX, getLong, CallBackGetMagnificationRearX, machine, false},
      {DB_ID_MAGNIFICATIONREARX, setLong, CallBackSetMagnificationRearX, machine, false},
      {DB_ID_MAGNIFICATIONREARY, getLong, CallBackGetMagnificationRearY, machine, false},
      {DB_ID_MAGNIFICATIONREARY, setLong, CallBackSetMagnificationRearY, machine, false},
      {DB_ID_TIMEDATE, getText, CallBackTimeDate, machine, false},
      {DB_ID_TIMEDATEUTC, getText, CallBackTimeDateUtc, machine, false},
      {DB_ID_METERLAMPFRONT, getLong, CallBackGetMeterLampFront, machine, false},
      {DB_ID_METERLAMPFRONT, setLong, CallBackSetMeterLampFront, machine, false},
      {DB_ID_METERLAMPREAR, getLong, CallBackGetMeterLampRear, machine, false},
      {DB_ID_METERLAMPREAR, setLong, CallBackSetMeterLampRear, machine, false},
      {DB_ID_METERPAGECOUNT, getLong, CallBackGetMeterPageCount, machine, false},
      {DB_ID_METERPAGECOUNT, setLong, CallBackSetMeterPageCount, machine, false},
      {DB_ID_METERPOWER, getLong, CallBackGetMeterPower, machine, false},
      {DB_ID_METERPOWER, setLong, CallBackSetMeterPower, machine, false},
      {DB_ID_METERTRANSPORT, getLong, CallBackGetMeterTransport, machine, false},
      {DB_ID_METERTRANSPORT, setLong, CallBackSetMeterTransport, machine, false},
      {DB_ID_METERTRAY, getLong, CallBackGetMeterTray, machine, false},
      {DB_ID_METERTRAY, setLong, CallBackSetMeterTray, machine, false},
      {DB_ID_METERFIRSTSCAN, getText, CallBackGetMeterFirstScan, machine, false},
      {DB_ID_METERFIRSTSCAN, setText, CallBackSetMeterFirstScan, machine, false},
      {DB_ID_METERREAREXIT, getLong, CallBackGetMeterRearExit, machine, false},
      {DB_ID_METERREAREXIT, setLong, CallBackSetMeterRearExit, machine, false},
      {DB_ID_SERIALNUMBER, setText, CallBackSetSerialNumber, machine, false},
      {DB_ID_SERIALNUMBER, getText, CallBackGetSerialNumber, machine, false},
      {DB_ID_IMAGEADDRESSSCANNER, getText, CallBackGetImageAddressScanner, machine, false},
      {DB_ID_INDEXINGDOCUMENT, setLong, CallBackSetIndexingDocument, machine, true},
      {DB_ID_INDEXINGDOCUMENT, getLong, CallBackGetIndexingDocument, machine, true},
      {DB_ID_INDEXINGSHEET, setLong, CallBackSetIndexingSheet, machine, true},
      {DB_ID_INDEXINGSHEET, getLong, CallBackGetIndexingSheet, machine, true},
      {DB_ID_DEVICEONLINE, setLong, CallBackSetDeviceOnline, machine, false},
      {DB_ID_ECDO, DB_CALLBACK_LOAD, CallBackEcdo, DB_BIN_BITONAL_FRONT, true},
      {DB_ID_PAPERSOURCE, setLong, CallBackPaperSource, machine, false},
  };
  CDatabase* database = GetDatabase();
  for (const Registration& registration : registrations) {
    if (registration.blIfSupported && !database->IsIdSupported(registration.edbid)) continue;
    // The object itself is given as user data and comes back as pvUserData on each call, so it
    // must live as long as the database may run these callbacks.
    database->RegisterCallback(registration.edbcallback, registration.edbid, registration.edbbin, registration.pfn,
                               this);
  }
}
