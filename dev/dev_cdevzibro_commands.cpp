// The commands of a session, a setup, a scan and each image: each built in
// the link's task builder, sent to its half and its reply read.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cpassthroughquorin.h"
#include "dev/dev_creportimage.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// The driver's own section and its tag that ends images in the component.
const unsigned int kDriverSection = 1001;
const unsigned int kTagForceZibroUseImageEnd = 1011;

// SessionBegin and ImageEnd both ask here, so the component hears of imageend mode at session
// start and gets imageend commands under the same setting. The value is looked up at each call,
// not kept.
bool UseImageEnd() { return OsCfgLong(kDriverSection, kTagForceZibroUseImageEnd) != 0; }

// The half an image report belongs to: the flatbed's camera, or the feeder.
EDBID_FIRMWARE HalfOfReport(const char* a_szReportImage) {
  char cameraid[64];
  // A report without a camera id leaves an empty word here, which then counts as the feeder. So
  // does any other text that is not exactly "flatbed".
  if (!COsXml::GetContent(a_szReportImage, "<cameraid>", "</cameraid>", cameraid, sizeof cameraid, false))
    cameraid[0] = 0;
  return strcmp(cameraid, "flatbed") == 0 ? DB_FIRMWARE_FLATBED : DB_FIRMWARE_ADF;
}

// The status word of a reply (its first 63 characters).
void StatusWord(const char* a_szReply, char* a_szWord, unsigned long a_u32Size) {
  // A null reply is possible, since ZibEntry returns one when the half's call kind is unknown. It
  // becomes an empty word, which matches none of the words the callers compare with and so ends as
  // a failure.
  if (!a_szReply || !COsXml::GetContent(a_szReply, "<status>", "</status>", a_szWord, a_u32Size, false))
    a_szWord[0] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building and sending.

bool CDevZibro::HalfHasLibrary(EDBID_FIRMWARE a_edbidfirmware, EOSSTS* a_peosstsResult) {
  *a_peosstsResult = OS_STS_SUCCESS;
  // False means "send nothing and return the result": a half without a component gives false with
  // success, so commands for it pass quietly. Only an unknown half, such as 3 for both, gives
  // false with a failure.
  if (!Usable()) return false;
  if (a_edbidfirmware == DB_FIRMWARE_ADF) return m_blHaveAdf;
  if (a_edbidfirmware == DB_FIRMWARE_FLATBED) return m_blHaveFlatbed;
  OSLOG(OS_LOG_ERROR, "Unrecognize a_edbidfirmware %d...", (int)a_edbidfirmware);
  *a_peosstsResult = OS_STS_FAIL;
  return false;
}

bool CDevZibro::Alive(EDBID_FIRMWARE a_edbidfirmware) {
  // Comes first because the commands use the task builder and the database without testing them
  // again once this method has returned true.
  if (!Usable()) return false;
  if (CheckQuorin(a_edbidfirmware)) return true;
  OSLOG(OS_LOG_PROGRAM, "quorin is gone...");
  return false;
}

// Opens the one shared task, so between this call and FinishAndSend no other command may be
// started. The 1 goes with a command directly under the task; SetupBegin passes 2 for the command
// it nests.
void CDevZibro::StartCommand(const char* a_szCommand) {
  m_posxmltask->StartTask(0, 0, nullptr);
  m_posxmltask->StartCommand(a_szCommand, 1);
}

// A command the task could not hold whole is never sent: it fails.
const char* CDevZibro::FinishAndSend(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand) {
  // The command is closed before the task that encloses it, and the error is tested only after
  // both, so that a closing tag that did not fit is caught too.
  m_posxmltask->FinalizeCommand(a_szCommand);
  m_posxmltask->FinalizeTask();
  if (m_posxmltask->IsError(true)) {
    OSLOG(OS_LOG_ERROR, "Zibro <%s> does not fit its task...", a_szCommand);
    // The failure is given as a reply text, so callers read it the same way as an answer of the
    // component and need no second error path.
    return COsXmlTask::ReportStatusFail();
  }
  return ZibEntry(a_edbidfirmware, m_posxmltask);
}

// Sends the command being built and parses its reply with the argument:
// 0, or 1 after the failure line.
EOSSTS CDevZibro::SendAndParse(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand, void* a_pvArgument,
                               const char* a_szFailure) {
  // The reply goes to the parser at once, because it stays valid only until the next task for that
  // half. A null failure text, as ScanBegin and ScanEnd pass, leaves the failure unlogged here.
  const char* reply = FinishAndSend(a_edbidfirmware, a_szCommand);
  if (m_preportimage->Process(reply, a_edbidfirmware, a_pvArgument) == OS_STS_SUCCESS) return OS_STS_SUCCESS;
  if (a_szFailure) OSLOG(OS_LOG_ERROR, "%s", a_szFailure);
  return OS_STS_FAIL;
}

// ---------------------------------------------------------------------------
// Session.

EOSSTS CDevZibro::InterfaceOpen(EDBID_FIRMWARE a_edbidfirmware) {
  EOSSTS result;
  if (!HalfHasLibrary(a_edbidfirmware, &result)) return result;
  if (!Alive(a_edbidfirmware)) return OS_STS_FAIL;
  StartCommand("interfaceopen");
  const char* callername = m_pdatabase->ConfigGetString("callername", DB_CONFIG_TARGET_SCANNER);
  // The caller's name and version are left out when null or empty, whereas usesession goes with
  // every interfaceopen.
  if (callername && callername[0]) m_posxmltask->AddArgument("callername", callername);
  CDbVersion* versions = m_pdatabase->GetDbVersion();
  const char* caller = versions ? versions->GetVersionCaller() : nullptr;
  if (caller && caller[0]) m_posxmltask->AddArgument("versioncallername", caller);
  m_posxmltask->AddArgument("usesession", "true");
  return SendAndParse(a_edbidfirmware, "interfaceopen", nullptr, "Zibro interfaceopen failed...");
}

void CDevZibro::InterfaceClose(EDBID_FIRMWARE a_edbidfirmware) {
  if (!Alive(a_edbidfirmware)) return;
  StartCommand("interfaceclose");
  // The reply is ignored. SendQuorin looks for this command's tag in the task to excuse a missing
  // answer, so the name here and the one there must stay the same.
  FinishAndSend(a_edbidfirmware, "interfaceclose");
}

EOSSTS CDevZibro::SessionBegin(EDBID_FIRMWARE a_edbidfirmware) {
  EOSSTS result;
  if (!HalfHasLibrary(a_edbidfirmware, &result)) return result;
  if (!Alive(a_edbidfirmware)) return OS_STS_FAIL;
  StartCommand("sessionbegin");
  if (UseImageEnd()) m_posxmltask->AddArgument("imageendmode", "true");
  const char* eolmode = m_pdatabase->ConfigEnumGetFirst("eolmode", DB_CONFIG_TARGET_SCANNER);
  // The component gets both eolmode and language in each sessionbegin: a missing configuration
  // value is sent as "none" or as an empty text, never as a null pointer.
  m_posxmltask->AddArgument("eolmode", eolmode ? eolmode : "none");
  const char* language = m_pdatabase->ConfigUseLanguage(false, a_edbidfirmware);
  m_posxmltask->AddArgument("language", language ? language : "");
  if (SendAndParse(a_edbidfirmware, "sessionbegin", nullptr, "Zibro sessionbegin failed...") != OS_STS_SUCCESS)
    return OS_STS_FAIL;
  // Set before the inquiry, so that a session whose querysupport fails is still ended by
  // SessionEnd. HalfHasLibrary has let only halves 1 and 2 through, which keeps the index inside
  // the array of three.
  m_ablSessionBegun[a_edbidfirmware] = true;
  return QuerySupport(a_edbidfirmware);
}

// The component's inquiry, applied to the model configuration under the
// model name "zibro".
EOSSTS CDevZibro::QuerySupport(EDBID_FIRMWARE a_edbidfirmware) {
  StartCommand("querysupport");
  const char* reply = FinishAndSend(a_edbidfirmware, "querysupport");
  // The same reply is read twice, first for its status and then for the inquiry applied to the
  // configuration. No other task for this half may be sent between the two, or the text would
  // change underneath.
  if (m_preportimage->Process(reply, a_edbidfirmware, m_pdatabase) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Zibro querysupport failed...");
    return OS_STS_FAIL;
  }
  if (!m_pdatabase->ConfigProcessReportInquiryXml("zibro", reply, a_edbidfirmware)) {
    OSLOG(OS_LOG_PROGRAM, "SessionBegin: exiting, ConfigProcessReportInquiry failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

void CDevZibro::SessionEnd(EDBID_FIRMWARE a_edbidfirmware) {
  for (EDBID_FIRMWARE half : {DB_FIRMWARE_ADF, DB_FIRMWARE_FLATBED}) {
    if (a_edbidfirmware != half && a_edbidfirmware != DEV_FIRMWARE_BOTH) continue;
    if (!Alive(half)) return;
    if (!m_ablSessionBegun[half]) continue;
    // Cleared before sending, so a sessionend goes out at most once for each begun session,
    // whatever the component answers; the reply is not read.
    m_ablSessionBegun[half] = false;
    StartCommand("sessionend");
    FinishAndSend(half, "sessionend");
  }
}

EOSSTS CDevZibro::ResourceBegin(EDBID_FIRMWARE a_edbidfirmware) {
  EOSSTS result;
  if (!HalfHasLibrary(a_edbidfirmware, &result)) return result;
  if (!Alive(a_edbidfirmware)) return OS_STS_FAIL;
  StartCommand("resourcebegin");
  if (SendAndParse(a_edbidfirmware, "resourcebegin", nullptr, "Zibro resourcebegin failed...") != OS_STS_SUCCESS)
    return OS_STS_FAIL;
  // Set only after the component accepted the command, so ResourceEnd sends nothing for a begin
  // that failed.
  m_ablResourceBegun[a_edbidfirmware] = true;
  return OS_STS_SUCCESS;
}

EOSSTS CDevZibro::ResourceEnd(EDBID_FIRMWARE a_edbidfirmware) {
  EOSSTS result;
  if (!HalfHasLibrary(a_edbidfirmware, &result)) return result;
  if (!Alive(a_edbidfirmware)) return OS_STS_FAIL;
  // An end without a begin succeeds without a task. As the flag is cleared before sending, a
  // second call also succeeds, even when the first one's resourceend failed.
  if (!m_ablResourceBegun[a_edbidfirmware]) return OS_STS_SUCCESS;
  m_ablResourceBegun[a_edbidfirmware] = false;
  StartCommand("resourceend");
  return SendAndParse(a_edbidfirmware, "resourceend", nullptr, "Zibro resourceend failed...");
}

// ---------------------------------------------------------------------------
// Setup and scan.

EOSSTS CDevZibro::SetupBegin(EDBID_FIRMWARE a_edbidfirmware, bool a_blSetupScan) {
  if (!m_blIsUsedToScan) return OS_STS_SUCCESS;
  if (!Alive(a_edbidfirmware)) return OS_STS_FAIL;
  StartCommand("setupbegin");
  // A nested command inside setupbegin. It must be finalized before setupscan is added, or that
  // argument would land in adfinfo instead of setupbegin. The illumination is read from the
  // feeder's configuration for either half.
  m_posxmltask->StartCommand("adfinfo", 2);
  const char* illumination = m_pdatabase->ConfigEnumGetFirst("illumination", DB_CONFIG_TARGET_ADF);
  m_posxmltask->AddArgument("illumination", illumination ? illumination : "");
  m_posxmltask->FinalizeCommand("adfinfo");
  m_posxmltask->AddArgument("setupscan", a_blSetupScan ? "true" : "false");
  return SendAndParse(a_edbidfirmware, "setupbegin", m_pdatabase, "Zibro <setupbegin> failed...");
}

EOSSTS CDevZibro::SetupEnd(EDBID_FIRMWARE a_edbidfirmware, bool a_blCancel) {
  if (!m_blIsUsedToScan) return OS_STS_SUCCESS;
  if (!Alive(a_edbidfirmware)) return OS_STS_FAIL;
  StartCommand("setupend");
  m_posxmltask->AddArgument("cancel", a_blCancel ? "true" : "false");
  return SendAndParse(a_edbidfirmware, "setupend", m_pdatabase, "Zibro <setupend> failed...");
}

EOSSTS CDevZibro::ScanBegin(EDBID_FIRMWARE a_edbidfirmware, int a_iImageBufferCount) {
  if (!Alive(a_edbidfirmware)) return OS_STS_FAIL;
  // One flag serves both halves: after a successful scanbegin for half 1, a call for half 2
  // returns success here without a task, until ScanEnd clears the flag.
  if (m_blScanBegun) return OS_STS_SUCCESS;
  StartCommand("scanbegin");
  m_posxmltask->AddArgument("imagebuffercount", a_iImageBufferCount);
  const char* message = m_pdatabase->GetData(false);
  if (message && message[0]) m_posxmltask->AddPassThrough(message, 0, 2);
  if (SendAndParse(a_edbidfirmware, "scanbegin", nullptr, nullptr) != OS_STS_SUCCESS) return OS_STS_FAIL;
  // Both flags are set only on success, so a failed scanbegin can be tried again and leaves no
  // scanend due.
  m_blScanBegun = true;
  m_blScanEndDue = true;
  return OS_STS_SUCCESS;
}

EOSSTS CDevZibro::ScanEnd(EDBID_FIRMWARE a_edbidfirmware, bool a_blForce) {
  EOSSTS result;
  if (!HalfHasLibrary(a_edbidfirmware, &result)) return result;
  // Without force, a scanend is sent only when one is due, so repeated calls are harmless. Force
  // sends it even when no scan was begun through this link.
  if (!m_blScanEndDue && !a_blForce) return OS_STS_SUCCESS;
  m_blScanEndDue = false;
  if (!Alive(a_edbidfirmware)) return OS_STS_FAIL;
  m_pdatabase->SetData(nullptr, true);
  m_blScanBegun = false;
  StartCommand("scanend");
  return SendAndParse(a_edbidfirmware, "scanend", nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Images.

// Sends the image report's body under the command; with a_blStatusOnly the
// reply's status word alone decides, else the reply is parsed.
EOSSTS CDevZibro::SendReportImage(const char* a_szCommand, const char* a_szReportImage, bool a_blStatusOnly,
                                  const char* a_szFailure) {
  if (!Usable()) return OS_STS_FAIL;
  const char* text = a_szReportImage ? a_szReportImage : "";
  const char* start = strstr(text, "<reportimage>");
  // Searched from the start tag onwards, so an end tag that stands earlier in the text is not
  // taken. A missing start tag leaves this null too, and one test covers both cases.
  const char* end = start ? strstr(start, "</reportimage>") : nullptr;
  if (!end) {
    OSLOG(OS_LOG_PROGRAM, "<reportimage> tags not found...");
    return OS_STS_FAIL;
  }
  start += strlen("<reportimage>");
  EDBID_FIRMWARE half = HalfOfReport(text);
  StartCommand(a_szCommand);
  // The length is given because the text runs on after the body. For
  // "<reportimage>AB</reportimage>" the start moves from 0 to 13, the end tag is at 15, and 2
  // characters are passed.
  m_posxmltask->AddPassThrough(start, (unsigned long)(end - start), 2);
  if (!a_blStatusOnly) return SendAndParse(half, a_szCommand, nullptr, a_szFailure);
  char word[64];
  // This way leaves the report parser untouched, so what it held from an earlier reply stays. An
  // empty status word counts as a failure.
  StatusWord(FinishAndSend(half, a_szCommand), word, sizeof word);
  return strcmp(word, "success") == 0 ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CDevZibro::SetInput(const char* a_szReportImage) {
  return SendReportImage("setinput", a_szReportImage, true, nullptr);
}

EOSSTS CDevZibro::SetBaffle(const char* a_szReportImage) {
  return SendReportImage("setbaffle", a_szReportImage, false, "Zibro setbaffle failed...");
}

EOSSTS CDevZibro::SetToggle(const char* a_szReportImage) {
  if (!Usable()) return OS_STS_FAIL;
  char cameraid[64];
  if (!COsXml::GetContent(a_szReportImage ? a_szReportImage : "", "<cameraid>", "</cameraid>", cameraid,
                          sizeof cameraid, false))
    cameraid[0] = 0;
  StartCommand("settoggle");
  // Only the camera id is taken from the report, not its body as in SendReportImage. A report
  // without one still sends the command, with an empty id, to the feeder.
  m_posxmltask->AddArgument("cameraid", cameraid);
  return SendAndParse(HalfOfReport(a_szReportImage ? a_szReportImage : ""), "settoggle", nullptr,
                      "Zibro settoggle failed...");
}

EDEVSTS CDevZibro::GetOutput(EDBID_FIRMWARE a_edbidfirmware, char* a_szBuffer, int a_iSize) {
  if (!Usable()) return DEV_STS_FAIL;
  StartCommand("getoutput");
  const char* reply = FinishAndSend(a_edbidfirmware, "getoutput");
  char word[64];
  StatusWord(reply, word, sizeof word);
  bool body = a_szBuffer && a_iSize > 0;
  // Emptied before the status is judged, so that after endofoutput, nomemory or a failure the
  // caller finds an empty text and not the previous image's report.
  if (body) a_szBuffer[0] = 0;
  // The image report is the reply's body: after the envelope's start tag,
  // up to its end tag.
  if (strcmp(word, "success") == 0 || strcmp(word, "ecdocustomlearnfail") == 0) {
    // The start tag carries attributes in single quotes whose values vary, so its fixed ending is
    // searched for: from "<task id='7'>BODY</task>" the caller gets BODY. The size was tested to
    // be above 0 before this cast to unsigned.
    if (body) COsXml::GetContent(reply, "'>", "</task>", a_szBuffer, (unsigned long)a_iSize, false);
    // Only two words reach this line, so the first letter tells them apart; both deliver the
    // report.
    return word[0] == 's' ? DEV_STS_SUCCESS : DEV_STS_ECDOCUSTOMLEARNFAIL;
  }
  if (strcmp(word, "endofoutput") == 0) return DEV_STS_ENDOFOUTPUT;
  if (strcmp(word, "nomemory") == 0) return DEV_STS_LOWMEMORY;
  return DEV_STS_FAIL;
}

void CDevZibro::ImageEnd(EDBID_FIRMWARE a_edbidfirmware, const char* a_szImageFileName) {
  if (!UseImageEnd()) return;
  if (!Alive(a_edbidfirmware)) return;
  if (!a_szImageFileName || !a_szImageFileName[0]) return;
  StartCommand("imageend");
  m_posxmltask->AddArgumentSafe("imagefilename", a_szImageFileName);
  FinishAndSend(a_edbidfirmware, "imageend");
}

EDEVSTS CDevZibro::MessageRelay(EDBID_FIRMWARE a_edbidfirmware, const char* a_szXml) {
  if (!Usable()) return DEV_STS_FAIL;
  m_pdatabase->SetData(nullptr, true);
  if (!Alive(a_edbidfirmware)) return DEV_STS_FAIL;
  StartCommand("messagerelay");
  if (a_szXml && a_szXml[0]) m_posxmltask->AddPassThrough(a_szXml, 0, 2);
  if (SendAndParse(a_edbidfirmware, "messagerelay", m_pdatabase, "Zibro <messagerelay> failed...") != OS_STS_SUCCESS)
    return DEV_STS_FAIL;
  // Two results are kept apart: a reply that cannot be processed is a failure above, while this is
  // the status the parser took from it. It must be fetched before another reply is parsed.
  return m_preportimage->GetStatus();
}

EDEVSTS CDevZibro::GetFreeMemory(const char* a_szHalf, OsMemList* a_posmemlist) {
  if (!Usable()) return DEV_STS_FAIL;
  // Made on the first call and kept for later ones. This command's reply goes to its own parser,
  // so the image report parser is not involved.
  if (!m_ppassthroughquorin) m_ppassthroughquorin = OsMemNew(CPassthroughQuorin);
  if (!m_ppassthroughquorin) return DEV_STS_FAIL;
  // Anything but "flatbed", a null name included, asks the feeder's half.
  EDBID_FIRMWARE half = a_szHalf && strcmp(a_szHalf, "flatbed") == 0 ? DB_FIRMWARE_FLATBED : DB_FIRMWARE_ADF;
  StartCommand("passthroughquorin");
  m_posxmltask->AddArgument("getfreememory", "");
  int result = m_ppassthroughquorin->Process(FinishAndSend(half, "passthroughquorin"), a_posmemlist);
  if (result == OS_STS_SUCCESS) return DEV_STS_SUCCESS;
  if (result == OS_STS_BUFFER_TOO_SMALL) return DEV_STS_LOWMEMORY;
  if (result == OS_STS_NO_SUCH_ITEM) return DEV_STS_ENDOFOUTPUT;
  if (result == 15) return DEV_STS_ECDOCUSTOMLEARNFAIL;
  return DEV_STS_FAIL;
}
