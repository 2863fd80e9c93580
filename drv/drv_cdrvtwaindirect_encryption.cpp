// The encryption actions: select one of the encryption profiles the
// driver's configuration holds, or report them.  A configured profile is a
// secret: its text goes only into the caller's buffer, never into the log.
#include <strings.h>

#include <cstring>
#include <string>

#include "drv/drv_cdrvtwaindirect.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosxml.h"

namespace {

const unsigned int kCfgSectionEncryptionProfiles = 1003;
const unsigned int kCfgTagEncryptionProfile00 = 1037;
const int kEncryptionProfiles = 4;

// The configuration text of the n-th encryption profile; empty past the
// last or without a configuration.
const char* ConfiguredProfile(int a_iIndex) {
  if (!g_poscfg || a_iIndex >= kEncryptionProfiles) return "";
  return g_poscfg->Get(kCfgSectionEncryptionProfiles, kCfgTagEncryptionProfile00 + (unsigned int)a_iIndex);
}

// An element of a configured profile (CDATA unwrapped); a content of 64
// characters or more reads as empty, and nothing of the text is logged.
std::string ProfileElement(const char* a_szProfile, const char* a_szElement) {
  std::string open = std::string("<") + a_szElement + ">", close = std::string("</") + a_szElement + ">";
  std::string content(strlen(a_szProfile) + 1, '\0');
  if (!COsXml::GetContent(a_szProfile, open.c_str(), close.c_str(), &content[0], 0, true)) return "";
  content.resize(strlen(content.c_str()));
  if (content.size() >= SWORD_TEXT_SIZE) {
    OSLOG(OS_LOG_PROGRAM, "td> an encryption profile's %s is too long...", a_szElement);
    return "";
  }
  return content;
}

}  // namespace

ESWORDSTATUS CProcessSwordTask::RunEncryptionProfiles(CSwordAction* a_pswordaction, char* a_szBuffer,
                                                      unsigned long a_u32Size) {
  ESWORDSTATUS outcome = SWORD_STATUS_SUCCESS;
  for (CSwordEncryptionProfile* profile = a_pswordaction->GetFirstEncryptionProfile(); profile;
       profile = profile->GetNext()) {
    if (profile->GetStatus() != SWORD_STATUS_PROCESSED) continue;
    for (int i = 0; i < kEncryptionProfiles; ++i) {
      const char* configured = ConfiguredProfile(i);
      std::string name = configured[0] ? ProfileElement(configured, "name") : "";
      if (name.empty()) break;
      if (strcasecmp(profile->GetName(), name.c_str()) != 0) continue;
      // A profile that cannot be handed back whole would leave the images
      // unencrypted after a reported choice: the task fails instead.
      size_t length = strlen(configured);
      if (!a_szBuffer || length >= a_u32Size) {
        OSLOG(OS_LOG_ERROR, "td> the encryption profile %s does not fit...%u", name.c_str(), (unsigned)length);
        a_pswordaction->SetError("fail", profile->GetJsonKey(), "invalidValue", -1, false);
        profile->SetStatus(SWORD_STATUS_FAIL);
        a_pswordaction->SetStatus(SWORD_STATUS_FAIL);
        return SWORD_STATUS_FAIL;
      }
      memcpy(a_szBuffer, configured, length + 1);
      profile->SetStatus(SWORD_STATUS_SUCCESS);
      SetEncryptionProfileName(name.c_str());
      a_pswordaction->SetStatus(SWORD_STATUS_SUCCESS);
      return SWORD_STATUS_SUCCESS;
    }
    const char* exception = profile->GetException();
    if (!strcmp(exception, "fail") || !strcmp(exception, "nextAction")) {
      ESWORDSTATUS status = exception[0] == 'f' ? SWORD_STATUS_FAIL : SWORD_STATUS_NEXTACTION;
      profile->SetStatus(status);
      a_pswordaction->SetStatus(status);
      return status;
    }
    if (!strcmp(exception, "nextEncryptionProfile")) outcome = SWORD_STATUS_NEXTENCRYPTIONPROFILE;
  }
  a_pswordaction->SetStatus(outcome);
  return SWORD_STATUS_SUCCESS;
}

ESWORDSTATUS CProcessSwordTask::RunEncryptionReport(CSwordAction*) {
  OSLOGDBG(OS_LOG_INFO, "CreateEncryptionReport: begin...");
  CSwordTaskResponse* writer = m_pswordtaskresponse;
  writer->JSON_OBJ_BGN(2, "");
  writer->JSON_STR_SET(3, "action", ",", "encryptionReport");
  writer->JSON_OBJ_BGN(4, "encryptionReport");
  const char* configured = ConfiguredProfile(0);
  std::string name = configured[0] ? ProfileElement(configured, "name") : "";
  std::string profile = configured[0] ? ProfileElement(configured, "profile") : "";
  if (!name.empty()) {
    writer->JSON_ARR_BGN(5, "encryptionProfiles");
    for (int next = 1; !name.empty() && !profile.empty(); ++next) {
      writer->JSON_OBJ_BGN(6, "");
      writer->JSON_STR_SET(7, "name", ",", name.c_str());
      writer->JSON_STR_SET(7, "profile", "", profile.c_str());
      configured = ConfiguredProfile(next);
      name = configured[0] ? ProfileElement(configured, "name") : "";
      profile = configured[0] ? ProfileElement(configured, "profile") : "";
      writer->JSON_OBJ_END(6, name.empty() ? "" : ",");
    }
    writer->JSON_ARR_END(5, ",");
  }
  writer->JSON_ARR_BGN(5, "encryptionPublicKeys");
  writer->JSON_ARR_END(5, "");
  writer->JSON_OBJ_END(4, "");
  writer->JSON_OBJ_END(2, "");
  return SWORD_STATUS_SUCCESS;
}
