// The report dispatcher: its grammars, its handler objects and the parse.
#include "dev/dp/dp_cdispatch.h"

#include "dev/dp/dp_creportcalibrate.h"
#include "dev/dp/dp_creportcalibrateend.h"
#include "dev/dp/dp_creportcartridgedetected.h"
#include "dev/dp/dp_creportcommands.h"
#include "dev/dp/dp_creportconfig.h"
#include "dev/dp/dp_creportdebuglog.h"
#include "dev/dp/dp_creportdiagnostic.h"
#include "dev/dp/dp_creportenum.h"
#include "dev/dp/dp_creportinquiry.h"
#include "dev/dp/dp_creportinterfaceopen.h"
#include "dev/dp/dp_creportlampstatus.h"
#include "dev/dp/dp_creportlog.h"
#include "dev/dp/dp_creportmessage.h"
#include "dev/dp/dp_creportmeter.h"
#include "dev/dp/dp_creportocpbutton.h"
#include "dev/dp/dp_creportrange.h"
#include "dev/dp/dp_creportresource.h"
#include "dev/dp/dp_creportscanend.h"
#include "dev/dp/dp_creportserialnumber.h"
#include "dev/dp/dp_creportsetupend.h"
#include "dev/dp/dp_creportsimulationflatbed.h"
#include "dev/dp/dp_creportstatus.h"
#include "dev/dp/dp_creportstring.h"
#include "dev/dp/dp_creportversion.h"
#include "dev/dp/dp_creportversionuser.h"
#include "dev/dp/dp_csetcontext.h"
#include "dev/dp/dp_ctask.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

namespace {

// Replies can carry long inquiry and configuration reports.
const int s_iAtomIncrement = 2048;

// Parses XML texts whose root is a task and hands their elements to handler objects, one object
// per kind of report. A template names, for each element, the object and method to call on
// entering or leaving it; the setup methods register the objects under those names and then load
// the template. After that, each Process call runs one text through the parser and answers with
// the code the status handler holds. A second parser with a smaller template does the same for
// output texts; it shares the task handler but has its own status handler. The free methods drop
// what a setup loaded.
#define DP_LEAF(object, handler, element) "<" #element " enter='" #object "." #handler "'/>"
// Pastes the handler's name from a prefix and the first argument, then leaves the quoting to
// DP_LEAF: name Foo with element foo gives an element foo whose enter attribute is
// reportconfig.EnterReportconfigFoo. The signature fits the list macro DP_REPORTCONFIG_ELEMENTS,
// which is given this macro by name.
#define DP_CONFIG_LEAF(name, element) DP_LEAF(reportconfig, EnterReportconfig##name, element)
// The same for the meter list, with the object reportmeter and its own prefix.
#define DP_METER_LEAF(name, element) DP_LEAF(reportmeter, EnterReportmeter##name, element)

// The grammar of the replies as one string, joined by the preprocessor and the compiler from
// literals and macro results. The part of an attribute before the dot is an object name from
// SetupDispatchTemplate, the part after it a method of that object's class. Both are plain text
// here, so the compiler does not notice a misspelt or renamed handler. The place in the tree
// matters: filename directly under reportdiagnostic and filename inside its datafile lead to
// different methods. Some elements name only one of the two events; simflag, for instance, has
// just an exit, after its id, value and text.
const char s_szTemplate[] =
    "<task enter='task.EnterTask' exit='task.ExitTask'>"
    "<reportstatus enter='reportstatus.EnterReportstatus' exit='reportstatus.ExitReportstatus'>"
    DP_LEAF(reportstatus, EnterReportstatusStatus, status)
    "</reportstatus>"
    "<reportcalibrate enter='reportcalibrate.EnterReportcalibrate' exit='reportcalibrate.ExitReportcalibrate'>"
    DP_LEAF(reportcalibrate, EnterReportcalibrateCalibrationtimeout, calibrationtimeout)
    "</reportcalibrate>"
    "<reportcalibrateend enter='reportcalibrateend.EnterReportcalibrateend' "
    "exit='reportcalibrateend.ExitReportcalibrateend'>"
    DP_LEAF(reportcalibrateend, EnterReportcalibrateendMagnificationtestresultfront, magnificationtestresultfront)
    DP_LEAF(reportcalibrateend, EnterReportcalibrateendMagnificationtestresultrear, magnificationtestresultrear)
    "</reportcalibrateend>"
    "<reportcartridgedetected enter='reportcartridgedetected.EnterReportcartridgedetected' "
    "exit='reportcartridgedetected.ExitReportcartridgedetected'>"
    "<printer enter='reportcartridgedetected.EnterReportcartridgedetectedPrinter'>"
    DP_LEAF(reportcartridgedetected, EnterReportcartridgedetectedPrinterValue, value)
    "</printer>"
    "</reportcartridgedetected>"
    "<reportcommands enter='reportcommands.EnterReportcommands' exit='reportcommands.ExitReportcommands'>"
    DP_LEAF(reportcommands, EnterReportcommandsCommand, command)
    "</reportcommands>"
    "<reportconfig enter='reportconfig.EnterReportconfig' exit='reportconfig.ExitReportconfig'>"
    DP_REPORTCONFIG_ELEMENTS(DP_CONFIG_LEAF)
    "</reportconfig>"
    "<reportdebuglog enter='reportdebuglog.EnterReportdebuglog' exit='reportdebuglog.ExitReportdebuglog'>"
    DP_LEAF(reportdebuglog, EnterReportdebuglogLogfilename, logfilename)
    "</reportdebuglog>"
    "<reportdiagnostic enter='reportdiagnostic.EnterReportdiagnostic' exit='reportdiagnostic.ExitReportdiagnostic'>"
    DP_LEAF(reportdiagnostic, EnterReportdiagnosticDiagendtime, diagendtime)
    DP_LEAF(reportdiagnostic, EnterReportdiagnosticDiagruntimeout, diagruntimeout)
    DP_LEAF(reportdiagnostic, EnterReportdiagnosticFilename, filename)
    DP_LEAF(reportdiagnostic, EnterReportdiagnosticDiagnostictype, diagnostictype)
    DP_LEAF(reportdiagnostic, EnterReportdiagnosticDiagnosticvalue, diagnosticvalue)
    "<datafile>"
    DP_LEAF(reportdiagnostic, EnterReportdiagnosticDatafileFilename, filename)
    DP_LEAF(reportdiagnostic, EnterReportdiagnosticDatafileDatasize, datasize)
    DP_LEAF(reportdiagnostic, EnterReportdiagnosticDatafileDataoffset, dataoffset)
    "</datafile>"
    "</reportdiagnostic>"
    "<reportenum enter='reportenum.EnterReportenum' exit='reportenum.ExitReportenum'>"
    DP_LEAF(reportenum, EnterReportenumId, id)
    DP_LEAF(reportenum, EnterReportenumValue, value)
    "</reportenum>"
    DP_LEAF(reportinquiry, EnterReportinquiry, reportinquiry)
    "<reportinterfaceopen enter='reportinterfaceopen.EnterReportinterfaceopen' "
    "exit='reportinterfaceopen.ExitReportinterfaceopen'>"
    "<simulate>"
    DP_LEAF(reportinterfaceopen, EnterReportinterfaceopenSimulateSimulation, simulation)
    DP_LEAF(reportinterfaceopen, EnterReportinterfaceopenSimulateSimmodel, simmodel)
    DP_LEAF(reportinterfaceopen, EnterReportinterfaceopenSimulateSimflatbed, simflatbed)
    DP_LEAF(reportinterfaceopen, EnterReportinterfaceopenSimulateSimflatbedIntegrated, simflatbedintegrated)
    "<simflag exit='reportinterfaceopen.ExitReportinterfaceopenSimulateSimflag'>"
    DP_LEAF(reportinterfaceopen, EnterReportinterfaceopenSimulateSimflagId, id)
    DP_LEAF(reportinterfaceopen, EnterReportinterfaceopenSimulateSimflagValue, value)
    DP_LEAF(reportinterfaceopen, EnterReportinterfaceopenSimulateSimflagText, text)
    "</simflag>"
    "</simulate>"
    "</reportinterfaceopen>"
    "<reportlampstatus enter='reportlampstatus.EnterReportlampstatus' exit='reportlampstatus.ExitReportlampstatus'>"
    DP_LEAF(reportlampstatus, EnterReportlampstatusLampwarmuptime, lampwarmuptime)
    "</reportlampstatus>"
    "<reportlog enter='reportlog.EnterReportlog' exit='reportlog.ExitReportlog'>"
    DP_LEAF(reportlog, EnterReportlogLogtype, logtype)
    DP_LEAF(reportlog, EnterReportlogFilename, filename)
    "<datafile exit='reportlog.ExitReportlogDatafile'>"
    DP_LEAF(reportlog, EnterReportlogDatafileFilename, filename)
    DP_LEAF(reportlog, EnterReportlogDatafileDatasize, datasize)
    DP_LEAF(reportlog, EnterReportlogDatafileDataoffset, dataoffset)
    "</datafile>"
    "</reportlog>"
    DP_LEAF(reportmessage, EnterReportMessage, reportmessage)
    "<reportocpbutton enter='reportocpbutton.EnterReportOcpButton' exit='reportocpbutton.ExitReportOcpButton'>"
    DP_LEAF(reportocpbutton, EnterReportOcpButtonOcpButton, ocpbutton)
    "</reportocpbutton>"
    "<reportrange enter='reportrange.EnterReportrange' exit='reportrange.ExitReportrange'>"
    DP_LEAF(reportrange, EnterReportrangeId, id)
    DP_LEAF(reportrange, EnterReportrangeRangemin, rangemin)
    DP_LEAF(reportrange, EnterReportrangeRangemax, rangemax)
    DP_LEAF(reportrange, EnterReportrangeRangestep, rangestep)
    "</reportrange>"
    "<reportscanend enter='reportscanend.EnterReportscanend' exit='reportscanend.ExitReportscanend'>"
    DP_LEAF(reportscanend, EnterReportscanendMultifeedcount, multifeedcount)
    DP_LEAF(reportscanend, EnterReportscanendPatchcountfront, patchcountfront)
    DP_LEAF(reportscanend, EnterReportscanendPatchcountrear, patchcountrear)
    "</reportscanend>"
    "<reportsimulationflatbed enter='reportsimulationflatbed.EnterReportsimulationflatbed' "
    "exit='reportsimulationflatbed.ExitReportsimulationflatbed'>"
    DP_LEAF(reportsimulationflatbed, EnterReportsimulationflatbedId, id)
    "</reportsimulationflatbed>"
    "<reportstring enter='reportstring.EnterReportstring' exit='reportstring.ExitReportstring'>"
    DP_LEAF(reportstring, EnterReportstringId, id)
    DP_LEAF(reportstring, EnterReportstringStringmaxlength, stringmaxlength)
    "</reportstring>"
    "<reportversion enter='reportversion.EnterReportversion' exit='reportversion.ExitReportversion'>"
    DP_LEAF(reportversion, EnterReportversionVersionnumber, versionnumber)
    DP_LEAF(reportversion, EnterReportversionVersiontext, versiontext)
    "</reportversion>"
    "<reportversionuser enter='reportversionuser.EnterReportversionuser' "
    "exit='reportversionuser.ExitReportversionuser'>"
    DP_LEAF(reportversionuser, EnterReportversionuserVersiondevicemanager, versiondevicemanager)
    DP_LEAF(reportversionuser, EnterReportversionuserVersionfirmware, versionfirmware)
    DP_LEAF(reportversionuser, EnterReportversionuserVersionzibro, versionzibro)
    DP_LEAF(reportversionuser, EnterReportversionuserVersiondevice, versiondevice)
    DP_LEAF(reportversionuser, EnterReportversionuserVersionui, versionui)
    "</reportversionuser>"
    "<setcontext enter='setcontext.EnterSetcontext' exit='setcontext.ExitSetcontext'>"
    DP_LEAF(setcontext, EnterSetcontextContext, context)
    "</setcontext>"
    "<reportresource enter='reportresource.EnterReportresource' exit='reportresource.ExitReportresource'>"
    DP_LEAF(reportresource, EnterReportresourceFlatbed, flatbed)
    "<resource>"
    DP_LEAF(reportresource, EnterReportresourceResourceDevicetype, devicetype)
    DP_LEAF(reportresource, EnterReportresourceResourceDevicefilename, devicefilename)
    "</resource>"
    "</reportresource>"
    DP_LEAF(reportsetupend, EnterReportsetupend, reportsetupend)
    "<reportmeter enter='reportmeter.EnterReportmeter'>"
    DP_REPORTMETER_ELEMENTS(DP_METER_LEAF)
    "</reportmeter>"
    "<reportserialnumber enter='reportserialnumber.EnterReportserialnumber'>"
    DP_LEAF(reportserialnumber, EnterReportserialnumberSerialnumber, serialnumber)
    "</reportserialnumber>"
    "</task>";

// The grammar for output texts knows the status report alone. It uses the same object names as the
// large template, but SetupDispatchOutput ties reportstatus to another object, so the two grammars
// do not write to the same status.
const char s_szTemplateOutput[] =
    "<task enter='task.EnterTask' exit='task.ExitTask'>\n"
    "\t<reportstatus enter='reportstatus.EnterReportstatus' exit='reportstatus.ExitReportstatus'>\n"
    "\t\t<status enter='reportstatus.EnterReportstatusStatus'></status>\n"
    "\t</reportstatus>\n"
    "</task>";

// One row of a registration: the name the template uses before the dot, the class name as text,
// and the handler itself. The pointer loses its type here, so the compiler cannot check that
// szClass names the class of pvObject; whoever adds a row has to keep the two in step.
struct DispatchObject {
  const char* szName;
  const char* szClass;
  void* pvObject;
};

// Registers the rows in order and stops at the first failure, returning that code. Rows added
// before it stay registered, as nothing is undone here.
EOSSTS AddObjects(COsXml* a_posxml, const DispatchObject* a_pobjects, int a_iCount) {
  for (int i = 0; i < a_iCount; i++) {
    const EOSSTS sts = a_posxml->DispatchAddObject(a_pobjects[i].szName, a_pobjects[i].szClass, a_pobjects[i].pvObject);
    if (sts != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "DispatchAddObject failed...<%d>", (int)sts);
      return sts;
    }
  }
  return OS_STS_SUCCESS;
}

// Called after AddObjects has succeeded, so that the object names in the template's attributes are
// already known to the parser. A failure is logged here and the code passed on for the caller to
// return.
EOSSTS LoadTemplate(COsXml* a_posxml, const char* a_szTemplate) {
  const EOSSTS sts = a_posxml->DispatchLoad(a_szTemplate);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "DispatchLoad failed...<%d>", (int)sts);
  return sts;
}

}  // namespace

// Creates both parsers and all the handlers but registers nothing: the dispatcher can parse only
// once the matching setup method has run. A constructor returns no status, so the later methods
// test the pointers they use directly and answer with a failure when one is null. Two
// CReportStatus objects are made, one for each parser, so that parsing an output text leaves the
// status of the last reply alone.
CDispatch::CDispatch()
    : m_szTemplate(s_szTemplate),
      m_szTemplateOutput(s_szTemplateOutput),
      m_posxml(OsMemNew(COsXml)),
      m_posxmlOutput(OsMemNew(COsXml)),
      m_ptask(OsMemNew(CTask)),
      m_preportcalibrate(OsMemNew(CReportCalibrate)),
      m_preportcalibrateend(OsMemNew(CReportCalibrateEnd)),
      m_preportcartridgedetected(OsMemNew(CReportCartridgeDetected)),
      m_preportcommands(OsMemNew(CReportCommands)),
      m_preportconfig(OsMemNew(CReportConfig)),
      m_preportdebuglog(OsMemNew(CReportDebugLog)),
      m_preportdiagnostic(OsMemNew(CReportDiagnostic)),
      m_preportenum(OsMemNew(CReportEnum)),
      m_preportinquiry(OsMemNew(CReportInquiry)),
      m_preportinterfaceopen(OsMemNew(CReportInterfaceOpen)),
      m_preportlampstatus(OsMemNew(CReportLampStatus)),
      m_preportlog(OsMemNew(CReportLog)),
      m_preportocpbutton(OsMemNew(CReportOcpButton)),
      m_preportmessage(OsMemNew(CReportMessage)),
      m_preportmeter(OsMemNew(CReportMeter)),
      m_preportrange(OsMemNew(CReportRange)),
      m_preportscanend(OsMemNew(CReportScanEnd)),
      m_preportserialnumber(OsMemNew(CReportSerialNumber)),
      m_preportsimulationflatbed(OsMemNew(CReportSimulationFlatbed)),
      m_preportstatus(OsMemNew(CReportStatus)),
      m_preportstring(OsMemNew(CReportString)),
      m_preportversion(OsMemNew(CReportVersion)),
      m_preportversionuser(OsMemNew(CReportVersionUser)),
      m_psetcontext(OsMemNew(CSetContext)),
      m_preportstatusOutput(OsMemNew(CReportStatus)),
      m_preportresource(OsMemNew(CReportResource)),
      m_preportsetupend(OsMemNew(CReportSetupEnd)) {}

// Deletes each object the constructor made, once. The two parsers go first, since they were given
// raw pointers to the handlers and so never outlive them. An object added to the constructor needs
// its line here as well.
CDispatch::~CDispatch() {
  OsMemDelete(m_posxml);
  OsMemDelete(m_posxmlOutput);
  OsMemDelete(m_ptask);
  OsMemDelete(m_preportcalibrate);
  OsMemDelete(m_preportcalibrateend);
  OsMemDelete(m_preportcartridgedetected);
  OsMemDelete(m_preportcommands);
  OsMemDelete(m_preportconfig);
  OsMemDelete(m_preportdebuglog);
  OsMemDelete(m_preportdiagnostic);
  OsMemDelete(m_preportenum);
  OsMemDelete(m_preportinquiry);
  OsMemDelete(m_preportinterfaceopen);
  OsMemDelete(m_preportlampstatus);
  OsMemDelete(m_preportlog);
  OsMemDelete(m_preportocpbutton);
  OsMemDelete(m_preportmessage);
  OsMemDelete(m_preportmeter);
  OsMemDelete(m_preportrange);
  OsMemDelete(m_preportscanend);
  OsMemDelete(m_preportserialnumber);
  OsMemDelete(m_preportsimulationflatbed);
  OsMemDelete(m_preportstatus);
  OsMemDelete(m_preportstring);
  OsMemDelete(m_preportversion);
  OsMemDelete(m_preportversionuser);
  OsMemDelete(m_psetcontext);
  OsMemDelete(m_preportstatusOutput);
  OsMemDelete(m_preportresource);
  OsMemDelete(m_preportsetupend);
}

// Hands out the constant itself, which lives as long as the program; the caller must not free it.
const char* CDispatch::GetReportTemplate() { return s_szTemplate; }

const char* CDispatch::GetOutputTemplate() { return s_szTemplateOutput; }

// Prepares the reply parser and has to succeed before the first Process call. The name in each row
// must match the object part of the attributes in s_szTemplate, so a new kind of report needs its
// elements there, a row here and a handler created in the constructor and deleted in the
// destructor.
EOSSTS CDispatch::SetupDispatchTemplate() {
  if (!m_posxml) return OS_STS_FAIL;
  // The array ends with this call, but what it points to does not: the texts are literals and the
  // handlers belong to this dispatcher.
  const DispatchObject objects[] = {
      {"task", "CTask", m_ptask},
      {"reportstatus", "CReportStatus", m_preportstatus},
      {"reportcalibrate", "CReportCalibrate", m_preportcalibrate},
      {"reportcalibrateend", "CReportCalibrateEnd", m_preportcalibrateend},
      {"reportcartridgedetected", "CReportCartridgeDetected", m_preportcartridgedetected},
      {"reportcommands", "CReportCommands", m_preportcommands},
      {"reportconfig", "CReportConfig", m_preportconfig},
      {"reportdebuglog", "CReportDebugLog", m_preportdebuglog},
      {"reportocpbutton", "CReportOcpButton", m_preportocpbutton},
      {"reportdiagnostic", "CReportDiagnostic", m_preportdiagnostic},
      {"reportenum", "CReportEnum", m_preportenum},
      {"reportinquiry", "CReportInquiry", m_preportinquiry},
      {"reportinterfaceopen", "CReportInterfaceOpen", m_preportinterfaceopen},
      {"reportlampstatus", "CReportLampStatus", m_preportlampstatus},
      {"reportlog", "CReportLog", m_preportlog},
      {"reportmessage", "CReportMessage", m_preportmessage},
      {"reportmeter", "CReportMeter", m_preportmeter},
      {"reportrange", "CReportRange", m_preportrange},
      {"reportscanend", "CReportScanEnd", m_preportscanend},
      {"reportserialnumber", "CReportSerialNumber", m_preportserialnumber},
      {"reportsimulationflatbed", "CReportSimulationFlatbed", m_preportsimulationflatbed},
      {"reportstring", "CReportString", m_preportstring},
      {"reportversion", "CReportVersion", m_preportversion},
      {"reportversionuser", "CReportVersionUser", m_preportversionuser},
      {"setcontext", "CSetContext", m_psetcontext},
      {"reportresource", "CReportResource", m_preportresource},
      {"reportsetupend", "CReportSetupEnd", m_preportsetupend},
  };
  // The count is taken from the array, so an added row is registered without further change.
  const EOSSTS sts = AddObjects(m_posxml, objects, (int)(sizeof objects / sizeof objects[0]));
  // A failed registration returns before the template is loaded, and its code, not a general
  // failure, reaches the caller.
  return sts != OS_STS_SUCCESS ? sts : LoadTemplate(m_posxml, m_szTemplate);
}

// Prepares the output parser, independently of the reply parser: either can be set up or freed
// without the other.
EOSSTS CDispatch::SetupDispatchOutput() {
  if (!m_posxmlOutput) return OS_STS_FAIL;
  // The task handler is the one the reply parser uses, while the name reportstatus stands for the
  // separate output status object.
  const DispatchObject objects[] = {
      {"task", "CTask", m_ptask},
      {"reportstatus", "CReportStatus", m_preportstatusOutput},
  };
  const EOSSTS sts = AddObjects(m_posxmlOutput, objects, (int)(sizeof objects / sizeof objects[0]));
  return sts != OS_STS_SUCCESS ? sts : LoadTemplate(m_posxmlOutput, m_szTemplateOutput);
}

// Drops the parser's dispatch data only. The handlers and the parser object stay until the
// destructor, so GetStatus can still be asked afterwards.
void CDispatch::FreeDispatchTemplate() {
  if (m_posxml) m_posxml->DispatchFree();
}

void CDispatch::FreeDispatchOutput() {
  if (m_posxmlOutput) m_posxmlOutput->DispatchFree();
}

// The two overloads differ only in where the reports' data goes: this one fills the database
// member of DpArgument and leaves the log null. The temporary lives until ProcessArgument returns,
// which covers the whole parse. A bare nullptr as second argument would fit both overloads and not
// compile.
EDPSTS CDispatch::Process(const char* a_szXml, CDatabase* a_pdatabase, bool a_blInterfaceOpen,
                          EDBID_FIRMWARE a_edbidfirmware) {
  return ProcessArgument(a_szXml, DpArgument{a_pdatabase, nullptr}, a_blInterfaceOpen, a_edbidfirmware);
}

// The counterpart for a device log: the database member is null, so a handler run from here has no
// database to write to.
EDPSTS CDispatch::Process(const char* a_szXml, DeviceLog* a_pdevicelog, bool a_blInterfaceOpen,
                          EDBID_FIRMWARE a_edbidfirmware) {
  return ProcessArgument(a_szXml, DpArgument{nullptr, a_pdevicelog}, a_blInterfaceOpen, a_edbidfirmware);
}

// The common path of both overloads: set the parser's increments, prepare the handlers, parse,
// reset, then judge the result. The handlers run inside the parse call, so whatever they depend on
// has to be set before it.
EDPSTS CDispatch::ProcessArgument(const char* a_szXml, const DpArgument& a_argument, bool a_blInterfaceOpen,
                                  EDBID_FIRMWARE a_edbidfirmware) {
  if (!a_szXml) {
    OSLOG(OS_LOG_ERROR, "Xml task is empty");
    return DP_STS_FAIL;
  }
  // Tests the objects this method and Outcome use directly; the other handlers are reached only
  // through the parser.
  if (!m_posxml || !m_preportinquiry || !m_preportstatus || !m_ptask) return DP_STS_FAIL;
  m_posxml->SetAtomIncrement(s_iAtomIncrement);
  m_posxml->SetDispatchAtomIncrement(s_iAtomIncrement);
  // The inquiry handler cannot get these two values from the XML text or from DpArgument, so they
  // are put into the object before the parse that may call it.
  m_preportinquiry->SetParse(a_blInterfaceOpen, a_edbidfirmware);
  // Has to come before each parse: Outcome asks the same object through Entered whether this text,
  // and not an earlier one, had a task as its root.
  m_ptask->Begin();
  // The parser takes the argument as a pointer to non-const, hence the cast. The struct only
  // carries pointers; the reports' data goes into the database or log behind them.
  const EOSSTS sts = m_posxml->DocumentLoadAndDispatch(a_szXml, const_cast<DpArgument*>(&a_argument));
  // Done before the result is looked at, so the interface-open setting is cleared after a failed
  // parse too and does not carry over into the next reply.
  m_preportinquiry->ClearInterfaceOpen();
  return Outcome(sts, m_preportstatus);
}

// Parses an output text with the small grammar. Its handlers get a null argument, since there is
// no database or log to fill, and the inquiry handler needs no preparation because this grammar
// has no such element. Begin is needed here as well, as both parsers share the task handler.
EDPSTS CDispatch::ProcessOutput(const char* a_szXml) {
  if (!m_posxmlOutput || !m_preportstatusOutput || !m_ptask) return DP_STS_FAIL;
  m_ptask->Begin();
  return Outcome(m_posxmlOutput->DocumentLoadAndDispatch(a_szXml, nullptr), m_preportstatusOutput);
}

// A text that parsed but whose root is not a task is no reply: it fails,
// instead of taking over the code of the last reply.
EDPSTS CDispatch::Outcome(EOSSTS a_eossts, CReportStatus* a_preportstatus) {
  // The parser's own failure is tested first. Both failures return DP_STS_FAIL, so only the log
  // tells a text that did not parse from one that was no task.
  if (a_eossts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DocumentLoadAndDispatch failed...<%d>", (int)a_eossts);
    return DP_STS_FAIL;
  }
  if (!m_ptask->Entered()) {
    OSLOG(OS_LOG_ERROR, "The reply is not a task...");
    return DP_STS_FAIL;
  }
  // Reached only when the text parsed and a task was entered. The caller chooses the status
  // object, so it must pass the one registered with the parser it has just run.
  return a_preportstatus->GetStatus();
}

// Reads the status object without parsing anything. Outcome does not store its own DP_STS_FAIL
// there, so after a text that failed to parse this can differ from what Process returned.
EDPSTS CDispatch::GetStatus() { return m_preportstatus ? m_preportstatus->GetStatus() : DP_STS_FAIL; }

// The same for output texts, read from the second status object; a reply parsed in between does
// not change it.
EDPSTS CDispatch::GetOutputStatus() { return m_preportstatusOutput ? m_preportstatusOutput->GetStatus() : DP_STS_FAIL; }
