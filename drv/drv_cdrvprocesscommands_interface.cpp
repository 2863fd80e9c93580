// The handlers of <interfaceopen> and <interfaceclose>: the host's identity,
// debug switches, simulation settings and device hints go into the
// database; the device interface opens and the reply names the event the
// host waits on and the user's profile directory.  A host that names a
// scanner by a static address gets that address's device list instead.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"
#include "dev/dev_cdev.h"
#include "drv/driverentry.h"
#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "drv/drv_interfacereply.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_servicesplatform.h"

namespace {

// A text that goes raw into the element content of a task.
bool HasMarkup(const char* a_szText) { return strpbrk(a_szText, "<>&") != nullptr; }

// Copies an element's text into a field of the database's debug or
// simulation block; a text that does not fit leaves the field as it was.
template <size_t N>
EOSSTS StoreText(char (&a_szField)[N], const OsXmlCallback* a_posxmlcallback) {
  COsString::SStrCpy(a_szField, N, a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

// The text read as a decimal number, as atoi reads it but held to an int.
int ReadLevel(const char* a_szText) {
  long value = strtol(a_szText, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (int)value;
}

}  // namespace

EOSSTS CDrvProcessCommands::InitializeDatabase() {
  m_pbody->pdatabase->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false);
  return OS_STS_SUCCESS;
}

void CDrvProcessCommands::Cleanup() {
  if (m_pbody->pdrvgui) m_pbody->pdrvgui->Action(DRV_GUIACTION_STOP, nullptr);
  if (m_pbody->pdev) m_pbody->pdev->InterfaceClose();
}

EOSSTS CDrvProcessCommands::ConfigSetString(const char* a_szKey, const char* a_szValue) {
  m_pbody->pdatabase->ConfigSetString(a_szKey, a_szValue, DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopen(OsXmlCallback*) {
  InitializeDatabase();
  m_pbody->szGeneral[0] = 0;
  m_pbody->u32SimulationFlagCount = 0;
  m_pbody->pdatabase->ConfigSetNumber("usenomedia", 0, DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

// The caller's name becomes a folder of the profile directory and an
// element of the static-address task: only one safe path component without
// markup is taken.  An empty name leaves the default.
EOSSTS CDrvProcessCommands::EnterInterfaceopenCallername(OsXmlCallback* a_posxmlcallback) {
  const char* name = a_posxmlcallback->szContent;
  if (!name[0]) return OS_STS_SUCCESS;
  if (!OsServicesIsSafeComponent(name)) {
    OSLOG(OS_LOG_ERROR, "callername refused, not one folder name of at most %lu bytes without markup...<%.64s>",
          OS_SERVICES_NAME_SIZE - 1, OsFileLogName(name).c_str());
    ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  COsString::SStrCpy(m_pbody->szGeneral, sizeof m_pbody->szGeneral, name);
  ConfigSetString("callername", name);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenVersioncallername(OsXmlCallback* a_posxmlcallback) {
  CDbVersion* version = m_pbody->pdatabase->GetDbVersion();
  if (version) version->SetVersionCaller(a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenDebugLogging(OsXmlCallback* a_posxmlcallback) {
  if (m_pbody->pdbdebug) StoreText(m_pbody->pdbdebug->szLogging, a_posxmlcallback);
  if (strcmp(a_posxmlcallback->szContent, "on") == 0 && g_poslog) g_poslog->SetDebugLevel(1);
  return OS_STS_SUCCESS;
}

// A custom level takes effect only when the logging mode came first.
EOSSTS CDrvProcessCommands::EnterInterfaceopenDebugLogginglevel(OsXmlCallback* a_posxmlcallback) {
  DbDebug* debug = m_pbody->pdbdebug;
  if (!debug) return OS_STS_SUCCESS;
  debug->iLoggingLevel = ReadLevel(a_posxmlcallback->szContent);
  if (strcmp(debug->szLogging, "custom") == 0 && g_poslog) g_poslog->SetDebugLevel(debug->iLoggingLevel);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenDebugImagesfromscanner(OsXmlCallback* a_posxmlcallback) {
  return m_pbody->pdbdebug ? StoreText(m_pbody->pdbdebug->szImagesFromScanner, a_posxmlcallback) : OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenDebugImagestoapp(OsXmlCallback* a_posxmlcallback) {
  return m_pbody->pdbdebug ? StoreText(m_pbody->pdbdebug->szImagesToApp, a_posxmlcallback) : OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenSimulateSimulation(OsXmlCallback* a_posxmlcallback) {
  return m_pbody->pdbsimulation ? StoreText(m_pbody->pdbsimulation->szSimulation, a_posxmlcallback) : OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenSimulateSimmodel(OsXmlCallback* a_posxmlcallback) {
  return m_pbody->pdbsimulation ? StoreText(m_pbody->pdbsimulation->szModel, a_posxmlcallback) : OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenSimulateSimflatbed(OsXmlCallback* a_posxmlcallback) {
  return m_pbody->pdbsimulation ? StoreText(m_pbody->pdbsimulation->szFlatbed, a_posxmlcallback) : OS_STS_SUCCESS;
}

// The flag being filled; null, with the task refused, once the table is
// full, so that an empty flag always follows the last one.
DbSimulationFlag* CDrvProcessCommands::CurrentSimulationFlag() {
  DbSimulation* sim = m_pbody->pdbsimulation;
  if (!sim) return nullptr;
  if (m_pbody->u32SimulationFlagCount >= (unsigned int)DB_SIMULATION_FLAGS) {
    OSLOG(OS_LOG_ERROR, "simflag refused, the table holds %d...", DB_SIMULATION_FLAGS);
    ReplyStatus("badvalue");
    return nullptr;
  }
  return &sim->aflag[m_pbody->u32SimulationFlagCount];
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenSimulateSimflagId(OsXmlCallback* a_posxmlcallback) {
  DbSimulationFlag* flag = CurrentSimulationFlag();
  if (!flag) return m_pbody->pdbsimulation ? OS_STS_FAIL : OS_STS_SUCCESS;
  return StoreText(flag->szId, a_posxmlcallback);
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenSimulateSimflagValue(OsXmlCallback* a_posxmlcallback) {
  DbSimulationFlag* flag = CurrentSimulationFlag();
  if (!flag) return m_pbody->pdbsimulation ? OS_STS_FAIL : OS_STS_SUCCESS;
  return StoreText(flag->szValue, a_posxmlcallback);
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenSimulateSimflagText(OsXmlCallback* a_posxmlcallback) {
  DbSimulationFlag* flag = CurrentSimulationFlag();
  if (!flag) return m_pbody->pdbsimulation ? OS_STS_FAIL : OS_STS_SUCCESS;
  return StoreText(flag->szText, a_posxmlcallback);
}

EOSSTS CDrvProcessCommands::ExitInterfaceopenSimulateSimflag(OsXmlCallback*) {
  if (!CurrentSimulationFlag()) return m_pbody->pdbsimulation ? OS_STS_FAIL : OS_STS_SUCCESS;
  ++m_pbody->u32SimulationFlagCount;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenUsenomedia(OsXmlCallback* a_posxmlcallback) {
  m_pbody->pdatabase->ConfigSetNumber("usenomedia", strcmp(a_posxmlcallback->szContent, "true") == 0 ? 1 : 0,
                                      DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenDevicefilename(OsXmlCallback* a_posxmlcallback) {
  return ConfigSetString("devicefilename", a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenResourceDevicefilename(OsXmlCallback* a_posxmlcallback) {
  return ConfigSetString("devicefilename", a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenResourceDevicefriendlyname(OsXmlCallback* a_posxmlcallback) {
  return ConfigSetString("devicefriendlyname", a_posxmlcallback->szContent);
}

EOSSTS CDrvProcessCommands::EnterInterfaceopenResourceSerialnumber(OsXmlCallback* a_posxmlcallback) {
  return ConfigSetString("serialnumber", a_posxmlcallback->szContent);
}

// The address and the lock ports are written into the task the device
// library reads: the address inside a CDATA section, the ports as element
// content.  A text that would break that task is refused.
EOSSTS CDrvProcessCommands::StoreStaticAddressText(const char* a_szKey, const char* a_szText, bool a_blCdata) {
  if (a_blCdata ? strstr(a_szText, "]]>") != nullptr : HasMarkup(a_szText)) {
    OSLOG(OS_LOG_ERROR, "%s refused...<%s>", a_szKey, a_szText);
    ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  ConfigSetString(a_szKey, a_szText);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitInterfaceopenStaticipIpdns(OsXmlCallback* a_posxmlcallback) {
  return StoreStaticAddressText("ipdns", a_posxmlcallback->szContent, true);
}

EOSSTS CDrvProcessCommands::ExitInterfaceopenStaticipLockportout(OsXmlCallback* a_posxmlcallback) {
  return StoreStaticAddressText("lockportout", a_posxmlcallback->szContent, false);
}

EOSSTS CDrvProcessCommands::ExitInterfaceopenStaticipLockportin(OsXmlCallback* a_posxmlcallback) {
  return StoreStaticAddressText("lockportin", a_posxmlcallback->szContent, false);
}

EOSSTS CDrvProcessCommands::ExitInterfaceopen(OsXmlCallback*) {
  CDatabase* database = m_pbody->pdatabase;
  if (!database->ConfigExists("callername", DB_CONFIG_TARGET_SCANNER)) ConfigSetString("callername", "rozu");
  if (database->ConfigExists("ipdns", DB_CONFIG_TARGET_SCANNER)) {
    OpenStaticAddress();
    return OS_STS_SUCCESS;
  }
  return OpenInterface();
}

// "off" becomes "on" when the configuration asks to save those images.
void CDrvProcessCommands::ApplyImageSaveSwitch(char* a_szSwitch, unsigned long a_u32Size, unsigned int a_u32Tag) {
  if (strcmp(a_szSwitch, "off") != 0 || !g_poscfg) return;
  if (strcasecmp(g_poscfg->Get(DRV_CFGSECTION_IMAGES, a_u32Tag), "true") == 0)
    COsString::SStrCpy(a_szSwitch, a_u32Size, "on");
}

EOSSTS CDrvProcessCommands::OpenInterface() {
  const char* caller = m_pbody->szGeneral;
  const EDEVDRIVER kind = strcmp(caller, "wia") == 0   ? DEV_DRIVER_WIA
                          : strcmp(caller, "sti") == 0 ? DEV_DRIVER_STI
                                                       : DEV_DRIVER_DEFAULT;
  if (DbDebug* debug = m_pbody->pdbdebug) {
    ApplyImageSaveSwitch(debug->szImagesFromScanner, sizeof debug->szImagesFromScanner, DRV_CFGTAG_DEVSAVE);
    ApplyImageSaveSwitch(debug->szImagesToApp, sizeof debug->szImagesToApp, DRV_CFGTAG_APPSAVE);
  }
  CDev* dev = m_pbody->pdev;
  const EDEVSTS sts = dev ? dev->InterfaceOpen(kind) : DEV_STS_FAIL;
  if (sts != DEV_STS_SUCCESS) {
    const char* word = dev ? dev->GetLexiconStatus(sts) : nullptr;
    ReplyStatus(word ? word : "fail");
    return OS_STS_FAIL;
  }
  WriteOpenReply();
  return OS_STS_SUCCESS;
}

void CDrvProcessCommands::WriteOpenReply() {
  DrvWriteInterfaceReply(m_pbody->pdatabase, m_pbody->pdev->GetDriverEventName(),
                         m_pbody->pdatabase->ProfileGetUserProfileDirectory(), m_pbody->szGeneral,
                         sizeof m_pbody->szGeneral);
}

EOSSTS CDrvProcessCommands::ExitInterfaceclose(OsXmlCallback*) {
  Cleanup();
  ReplyStatus("success");
  return OS_STS_SUCCESS;
}
