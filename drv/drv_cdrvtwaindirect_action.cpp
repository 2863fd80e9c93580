/*
 * Carries one action of a task from its reading to its part of the reply. The tree is filled
 * through the two append methods, then Process walks the children that the action word calls for
 * and takes over the status of the first child that stops it. BuildTaskReply comes after that,
 * since what it writes depends on the final status. An action and its children share one reply
 * writer, which an action of a foreign vendor does not have; errors and reply text are then
 * dropped.
 */
#include "drv/drv_cdrvtwaindirect_action.h"

#include <cstring>

#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_encryptionprofile.h"
#include "drv/drv_cdrvtwaindirect_response.h"
#include "drv/drv_cdrvtwaindirect_stream.h"
#include "os/os_cosstring.h"

CSwordAction::CSwordAction(CProcessSwordTask* a_pprocessswordtask, const char* a_szJsonKey, const char* a_szAction,
                           const char* a_szException, const char* a_szVendor) {
  // Made ahead of Init, which is handed the pointer; for a foreign vendor that pointer is null.
  if (CProcessSwordTask::GetGuidOwner(a_szVendor) != SWORD_VENDOR_FOREIGN)
    m_pswordtaskresponse = SwordNew<CSwordTaskResponse>("CSwordTaskResponse", a_pprocessswordtask);
  // When Init fails, neither the action word nor the default exception is set.
  if (!m_node.Init(a_pprocessswordtask, m_pswordtaskresponse, a_szJsonKey, a_szException, a_szVendor)) return;
  SwordSetText(m_szAction, sizeof m_szAction, a_szAction);
  // Without an exception of its own (or one too long to keep) an action
  // goes on with the next action, or is ignored when it is the last:
  // settled once the task is read.
  if (!m_node.szException[0]) SetException("@nextActionOrIgnore");
}

CSwordAction::~CSwordAction() {
  // Streams and profiles were given this action's writer, so they are deleted before it. The
  // actions that follow in the list go last, with this one.
  SwordDelete(m_pfirststream);
  SwordDelete(m_pfirstencryptionprofile);
  SwordDelete(m_pswordtaskresponse);
  SwordListDeleteFollowers(this);
}

CSwordStream* CSwordAction::AppendStream(const char* a_szJsonKey, const char* a_szName, const char* a_szException,
                                         const char* a_szVendor) {
  // The result may be null. Nothing is then added to the list, and the caller gets the null and
  // has to check it.
  CSwordStream* stream = SwordKeepOwn(SwordNew<CSwordStream>("CSwordStream", m_node.pprocessswordtask,
                                                              m_pswordtaskresponse, a_szJsonKey, a_szName,
                                                              a_szException, a_szVendor));
  if (stream) SwordListAppend(&m_pfirststream, &m_plaststream, stream);
  return stream;
}

CSwordEncryptionProfile* CSwordAction::AppendEncryptionProfile(const char* a_szJsonKey, const char* a_szName,
                                                               const char* a_szException, const char* a_szVendor,
                                                               const char* a_szProfile) {
  CSwordEncryptionProfile* profile = SwordKeepOwn(SwordNew<CSwordEncryptionProfile>(
      "CSwordEncryptionProfile", m_node.pprocessswordtask, m_pswordtaskresponse, a_szJsonKey, a_szName,
      a_szException, a_szVendor, a_szProfile));
  // Appended at the end, so that the profiles are processed in the order in which they were read.
  if (profile) SwordListAppend(&m_pfirstencryptionprofile, &m_plastencryptionprofile, profile);
  return profile;
}

void CSwordAction::SetError(const char* a_szException, const char* a_szJsonKey, const char* a_szCode,
                            int64_t a_i64CharacterOffset, bool a_blWrap) {
  if (m_pswordtaskresponse)
    m_pswordtaskresponse->SetError(a_szException, a_szJsonKey, a_szCode, a_i64CharacterOffset, a_blWrap);
}

ESWORDSTATUS CSwordAction::ProcessStreams() {
  for (CSwordStream* stream = m_pfirststream; stream; stream = stream->GetNext()) {
    ESWORDSTATUS status = stream->Process();
    // SWORD_STATUS_NEXTSTREAM gives up one stream only: if the first of two returns it, the second
    // is still processed and the action's status does not change. Any other status that does not
    // go on becomes the action's and skips the remaining streams.
    if (!SwordGoesOn(status) && status != SWORD_STATUS_NEXTSTREAM) return m_node.estatus = status;
  }
  // Still the value that Process set before the walk, also when there are no streams.
  return m_node.estatus;
}

ESWORDSTATUS CSwordAction::ProcessEncryptionProfiles() {
  for (CSwordEncryptionProfile* profile = m_pfirstencryptionprofile; profile; profile = profile->GetNext()) {
    ESWORDSTATUS status = profile->Process();
    // Same rule as for streams, with SWORD_STATUS_NEXTENCRYPTIONPROFILE as the status that ends
    // just one profile.
    if (!SwordGoesOn(status) && status != SWORD_STATUS_NEXTENCRYPTIONPROFILE) return m_node.estatus = status;
  }
  return m_node.estatus;
}

// An action word this driver does not know: the action's own exception
// decides, and "nextStream" means the next action here.
ESWORDSTATUS CSwordAction::RefuseActionWord() {
  if (!strcmp(m_node.szException, "nextStream")) return m_node.estatus = SWORD_STATUS_NEXTACTION;
  return m_node.Refuse(".action");
}

ESWORDSTATUS CSwordAction::Process() {
  // Set before the children are walked, because both walks return it unchanged when nothing stops
  // them, and CProcessSwordTask::Run skips an action with any other status.
  m_node.estatus = SWORD_STATUS_PROCESSED;
  if (!strcmp(m_szAction, "configure")) return ProcessStreams();
  if (!strcmp(m_szAction, "encryptionProfiles")) return ProcessEncryptionProfiles();
  // Has no children to check, so it stays processed and its work is left to pass 2.
  if (!strcmp(m_szAction, "encryptionReport")) return m_node.estatus;
  return RefuseActionWord();
}

bool CSwordAction::BuildTaskReply(bool a_blFirst) {
  CSwordTaskResponse* writer = m_pswordtaskresponse;
  if (!writer) return true;
  // An action with any other status writes nothing of its own here, but text its writer already
  // holds is still passed on below.
  if (m_node.Is(SWORD_STATUS_SUCCESS)) {
    writer->JSON_OBJ_BGN(2, "");
    if (m_node.IsOwnVendor()) writer->JSON_STR_SET(3, "vendor", ",", m_node.szVendor);
    writer->JSON_STR_SET(3, "action", ",", m_szAction);
    writer->JSON_OBJ_BGN(3, "results");
    writer->JSON_TOK_SET(4, "success", "", "true");
    writer->JSON_OBJ_END(3, ",");
    if (!strcmp(m_szAction, "configure")) {
      writer->JSON_ARR_BGN(3, "streams");
      // The first stream that returns false ends the list. The array and the object are closed all
      // the same, so the brackets stay paired.
      for (CSwordStream* stream = m_pfirststream; stream; stream = stream->GetNext())
        if (!stream->BuildTaskReply()) break;
      writer->JSON_ARR_END(3, "");
    }
    writer->JSON_OBJ_END(2, "");
  }
  // An action that ends without text adds nothing, so that the actions
  // array never holds an empty element.
  if (writer->GetTaskLength() == 0) return true;
  // This is the processor's writer, where the texts of the actions are joined, not the action's
  // own. The comma goes ahead of the text, so no action has to know whether another one follows.
  CSwordTaskResponse* task = m_node.pprocessswordtask->GetSwordTaskResponse();
  if (!a_blFirst) task->AppendTaskResponse(",");
  task->AppendTaskResponse(writer->GetTaskResponse());
  return true;
}
