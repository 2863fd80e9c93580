// Registration of this computer with the scanner (a POST of the panel's
// buttons), its release (a DELETE of the PC id's registration) and the
// pairing files through which the setup wizard's filter handshake learns
// how a registration went.
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp.h"
#include "os/os_cosusbhttp_impl.h"

namespace {

// Gives the word that PostApiScannerEvent leaves in the pistatus file. The cast allows plain
// numbers as cases, and a status without a case is reported as "fail".
const char* StatusWord(EOSSTS a_sts) {
  switch ((int)a_sts) {
    case 0:
    case 257:
      return "success";
    case 4:
      return "busy";
    case 16:
      return "notowner";
    default:
      return "fail";
  }
}

// Asked afresh at each use, since the wizard may end while a handshake is being waited for.
bool WizardRunning() { return COsUsb::IsInstallerRunning(1, nullptr); }

}  // namespace

// A failed write is not reported to the caller. The file is then still absent, so a later attempt
// may write its own word.
void COsUsbHttp::WritePiStatus(const char* a_szWord) {
  if (COsFile::WriteFile(m_p->szPiStatusPath, a_szWord, false, true, 1000, 0) == OS_STS_SUCCESS)
    OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: pistatus write %s: <%s>", a_szWord,
             m_p->szPiStatusPath);
}

// Covers a 403 to the DELETE. LongPollPass skips the POST in that case, so PostApiScannerEvent
// would never get to report it. The word is written only during a handshake, and a status file
// that already exists is left alone, so the first result stands.
void COsUsbHttp::NotOwner() {
  if (WizardRunning() && COsFile::Exists(m_p->szPiFilterSetPath) && !COsFile::Exists(m_p->szPiStatusPath))
    WritePiStatus("notowner");
}

// The pairing id of a handshake under way; false when there is none (yet).
bool COsUsbHttp::ReadPairingId(char* a_szPairingId, size_t a_size, EOSSTS* a_pstsStop) {
  *a_pstsStop = OS_STS_SUCCESS;
  // Waits, with no time limit, for the pairing file while the .pifilterset file exists and the
  // wizard runs. It ends when the pairing file was read, when .pifilterset is gone, or on a stop,
  // which alone sets *a_pstsStop to a failure.
  for (;;) {
    a_szPairingId[0] = 0;
    bool found = false;
    if (COsFile::Exists(m_p->szPiPath)) {
      // A pairing file without a running wizard is a leftover. It is deleted, and found stays
      // false even if the read below should still succeed.
      bool wizard = WizardRunning();
      if (!wizard) {
        OSLOG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: pi delete...<%s> (setupwizard not running)",
              m_p->szPiPath);
        COsFile::Delete(m_p->szPiPath, OS_FILETYPE_FILE, 0, false);
      }
      char* text = nullptr;
      unsigned long length = 0;
      EOSSTS read = COsFile::ReadFile(m_p->szPiPath, &text, true, 0, &length, 1000);
      // At most 127 characters are taken, which with the terminating null fill the caller's 128
      // bytes. An empty file still counts as found, because found depends on the read and not on
      // the text.
      if (read == OS_STS_SUCCESS && text) COsString::SStrPrintf(a_szPairingId, (unsigned long)a_size, "%.127s", text);
      OsMemFree(text);
      OSLOGDBG(OS_LOG_INFO,
               "event>>> COsUsbHttp::PostApiScannerEvent: pairingid read...%d <%s> <%s> (0 means found, if "
               "pairingid is empty, it's usb)",
               (int)read, m_p->szPiPath, a_szPairingId);
      found = wizard && read == OS_STS_SUCCESS;
    }
    // Reset before each registration, so both the POST body and the long poll that follows begin
    // at sequence number 0.
    m_p->uEventSeqNum = 0;
    // Without this file no handshake is waiting, so the answer is given at once instead of after
    // more rounds.
    if (!COsFile::Exists(m_p->szPiFilterSetPath)) return found;
    bool wizard = WizardRunning();
    if (wizard && found) return true;
    if (m_p->blStop) {
      OSLOG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: abort, we're shutting down");
      *a_pstsStop = OS_STS_FILE_NOT_FOUND;
      return false;
    }
    if (!wizard) {
      OSLOG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: .pifilterset delete...<%s> (setupwizard not running)",
            m_p->szPiFilterSetPath);
      // Deleting the file is what ends the wait: the next round finds it missing and returns.
      COsFile::Delete(m_p->szPiFilterSetPath, OS_FILETYPE_FILE, 0, false);
    } else {
      COsTime::Sleep(100, __FILE__, __LINE__);
    }
  }
}

EOSSTS COsUsbHttp::PostApiScannerEvent(bool a_blPanel, bool a_blForce) {
  OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent enter...");
  char pairingId[128];
  EOSSTS stop;
  bool paired = ReadPairingId(pairingId, sizeof pairingId, &stop);
  if (stop != OS_STS_SUCCESS) return stop;
  bool attempted = false;
  // The id goes in as null when there is no pairing, not as empty text, since an empty id is a
  // valid pairing and changes what RegisterOnce does.
  EOSSTS result = RegisterOnce(a_blPanel, a_blForce, paired ? pairingId : nullptr, &attempted);
  // The wizard is told a result only if a registration was really tried. Returns before that point
  // leave the pistatus file unwritten, so a later call can still report.
  if (paired && attempted && COsFile::Exists(m_p->szPiFilterSetPath) && !COsFile::Exists(m_p->szPiStatusPath))
    WritePiStatus(StatusWord(result));
  return result;
}

// Without a buttons file an ordinary registration has nothing to send and ends. With a pairing id
// an empty button list is posted instead, so the scanner still receives the id. The buffer is
// freed here after RegisterWith, which only reads it.
EOSSTS COsUsbHttp::RegisterOnce(bool a_blPanel, bool a_blForce, const char* a_szPairingId, bool* a_pblAttempted) {
  char* buttons = nullptr;
  unsigned long length = 0;
  bool haveButtons = COsFile::ReadFile(m_p->szButtonsPath, &buttons, true, 0, &length, 5000) == OS_STS_SUCCESS &&
                     buttons;
  if (!haveButtons) {
    OsMemFree(buttons);
    buttons = nullptr;
    if (!a_szPairingId) {
      OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: button file has gone AWOL...%d <%s>", 257,
               m_p->szButtonsPath);
      return OS_STS_FILE_NOT_FOUND;
    }
    char userMode[16];
    {
      // The mode is copied out so that the lock is not held during the POST. As mutexSettings is
      // not recursive, PostApiScannerEvent must not be called by a thread that already holds it.
      std::lock_guard<std::mutex> guard(m_p->mutexSettings);
      COsString::SStrCpy(userMode, sizeof userMode, m_p->webapidata.szUserMode);
    }
    if (!strcasecmp(userMode, "MULTI")) {
      OSLOG(OS_LOG_INFO,
            "event>>> COsUsbHttp::PostApiScannerEvent: we have a pairing id, but we're multi-pc with no buttons, so "
            "just say we're okay, there is no 'registering' in this case...");
      *a_pblAttempted = true;
      return OS_STS_FILE_NOT_FOUND;
    }
    // The sizeof of the literal counts its terminating null, so the strcpy below fits exactly.
    buttons = (char*)OsMemAlloc(sizeof "<ocpbuttons></ocpbuttons>");
    if (!buttons) {
      OSLOG(OS_LOG_ERROR, "event>>> COsUsbHttp::PostApiScannerEvent: OsMemAlloc failed...");
      return OS_STS_FILE_NOT_FOUND;
    }
    strcpy(buttons, "<ocpbuttons></ocpbuttons>");
    m_p->uButtonsChecksum = 0;
  }
  EOSSTS result = RegisterWith(buttons, haveButtons, a_blPanel, a_blForce, a_szPairingId, a_pblAttempted);
  OsMemFree(buttons);
  return result;
}

EOSSTS COsUsbHttp::RegisterWith(const char* a_szButtons, bool a_blHaveButtons, bool a_blPanel, bool a_blForce,
                                const char* a_szPairingId, bool* a_pblAttempted) {
  unsigned short checksum = COsMem::ChecksumInternet(a_szButtons, (int)strlen(a_szButtons));
  // Unchanged buttons are skipped only if the call is neither forced nor part of a pairing.
  // LongPollPass forces its calls, so they get past this test even when the buttons are the same.
  if (!a_szPairingId && !a_blForce && checksum == m_p->uButtonsChecksum) {
    OSLOGDBG(OS_LOG_INFO,
             "event>>> COsUsbHttp::PostApiScannerEvent: COsMonitorCache::UpdateOcp(): checksums match, we don't have "
             "any work to do...");
    return OS_STS_SUCCESS;
  }
  m_p->uButtonsChecksum = checksum;
  if (!strstr(a_szButtons, "<ocpbuttons>")) {
    OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: button file doesn't have good data <%s> <%s>",
             m_p->szButtonsPath, a_szButtons);
    return OS_STS_FILE_NOT_FOUND;
  }
  ParseButtons(a_szButtons);
  std::string body = RegistrationBody(a_blPanel, a_szPairingId);
  // Last chance to leave before the attempt counts. From here on PostApiScannerEvent may report
  // the result to the wizard.
  if (m_p->blStop) {
    OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: exit monitor network...");
    return OS_STS_CANCELLED;
  }
  *a_pblAttempted = true;
  char* reply = nullptr;
  unsigned long long replyLength = 0;
  long status = 0;
  EOSSTS result = WriteRead("POST", "api/scanner/event", body.c_str(), body.size(), &reply, &replyLength, 10000,
                            false, &status);
  // The HTTP status overrides what WriteRead returned, so a refusal is told apart from a failed
  // transfer and skips the error logging below.
  if (status == 403) result = OS_STS_USBHTTP_NOTOWNER;
  // A stop during the POST gives OS_STS_CANCELLED even if the scanner accepted the registration,
  // and the reply must be freed here too.
  if (m_p->blStop) {
    OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: exit monitor network...");
    OsMemFree(reply);
    return OS_STS_CANCELLED;
  }
  if (result != OS_STS_SUCCESS && result != OS_STS_USBHTTP_NOTOWNER) {
    OSLOG(OS_LOG_ERROR, "event>>> COsUsbHttp::PostApiScannerEvent: WriteRead failed...POST %s/api/scanner/event <%d> <%s>",
          BaseUrl().c_str(), (int)result, OsUsbHttpSecretsHidden(body.c_str()).c_str());
  } else if (result == OS_STS_SUCCESS && (!reply || !reply[0])) {
    // A successful transfer is not enough: the reply must have text, and an HTML page in place of
    // the expected answer also counts as a failure.
    OSLOG(OS_LOG_ERROR, "event>>> COsUsbHttp::PostApiScannerEvent: WriteRead failed to get data...POST %s/api/scanner/event <%s>",
          BaseUrl().c_str(), OsUsbHttpSecretsHidden(body.c_str()).c_str());
    result = OS_STS_FAIL;
  } else if (result == OS_STS_SUCCESS && strstr(reply, "<html>")) {
    OSLOGDBG(OS_LOG_INFO,
             "event>>> COsUsbHttp::PostApiScannerEvent: WriteRead payload reports an error...POST %s/api/scanner/event "
             "<%s> <%s>",
             BaseUrl().c_str(), OsUsbHttpSecretsHidden(body.c_str()).c_str(), reply);
    result = OS_STS_FAIL;
  } else if (result == OS_STS_SUCCESS) {
    // Sent once, after the first accepted registration with real buttons. The event carries "skip"
    // as its number, the value OsUsbHttpSequenceNumber takes as leaving the current one alone.
    if (a_blHaveButtons && !m_p->blMonitoringSent) {
      m_p->blMonitoringSent = true;
      QueueEvent(status, "{\"EventSeqNum\":\"skip\",\"Event\":\"monitoring\"}");
    }
    // The POST was accepted, yet the caller is told that no buttons were found. LongPollPass
    // therefore registers again after its wait, until the buttons file can be read.
    if (!a_blHaveButtons) {
      OSLOGDBG(OS_LOG_INFO, "event>>> COsUsbHttp::PostApiScannerEvent: we don't have any buttons, returning FILE_NOTFOUND...");
      result = OS_STS_FILE_NOT_FOUND;
    }
  }
  OsMemFree(reply);
  return result;
}

std::string COsUsbHttp::RegistrationBody(bool a_blPanel, const char* a_szPairingId) {
  std::string pairing = a_szPairingId ? std::string("\"PairingId\":\"") + a_szPairingId + "\"," : std::string();
  const char* json = m_p->szOcpJson ? m_p->szOcpJson : "";
  // The checksum of the panel text serves as JobInfoId and is sent even when the panel itself is
  // left out. Without panel text it is 0.
  unsigned int jobInfoId = json[0] ? COsMem::ChecksumInternet(json, (int)strlen(json)) : 0;
  bool panel = a_blPanel && json[0];
  std::string display, pin, image;
  if (panel) {
    // The user's texts are copied under mutexUser. UserName takes the same lock, so it must not be
    // called inside this block.
    std::lock_guard<std::mutex> guard(m_p->mutexUser);
    display = OsUsbHttpUriEncode(m_p->szDisplayString);
    pin = m_p->szSecurityPin;
    const char* shown = m_p->szDisplayImage ? m_p->szDisplayImage : "";
    // The text "@@@DISPLAYIMAGE@@@" is a placeholder still unfilled and is sent as no image.
    image = strcmp(shown, "@@@DISPLAYIMAGE@@@") ? shown : "";
  }
  char head[1024];
  COsString::SStrPrintf(head, sizeof head,
                        "{\"EventType\":\"SetOcpButtons\",%s\"PCID\":\"%s\",\"EventSeqNum\":\"%u\",\"DisplayString\":"
                        "\"%s\",\"SecurityPin\":\"%s\",\"JobInfoId\":\"%u\",\"DisplayImage\":\"",
                        pairing.c_str(), m_p->szPcId, (unsigned int)m_p->uEventSeqNum, display.c_str(), pin.c_str(),
                        jobInfoId);
  // The display image is sized into the body whatever its length.
  std::string body = head + image + "\"";
  // The panel text is added as further members of the same object, so szOcpJson must hold bare
  // members without braces around them.
  if (panel) body += std::string(",") + json;
  return body + "}";
}

// The status is zeroed before the request, so the retry loop in DeleteApiScannerEvent does not
// mistake an earlier answer for a new one.
EOSSTS COsUsbHttp::SendDelete(int a_iTimeoutMs, long* a_plHttpStatus) {
  char path[128];
  COsString::SStrPrintf(path, sizeof path, "api/scanner/event?PCID=%s", m_p->szPcId);
  char* reply = nullptr;
  *a_plHttpStatus = 0;
  EOSSTS sts = WriteRead("DELETE", path, nullptr, 0, &reply, nullptr, a_iTimeoutMs, true, a_plHttpStatus);
  OsMemFree(reply);
  return sts;
}

// Without a_blWait, a single DELETE with a 100 ms limit is sent and no lock is taken. With it, the
// DELETE is repeated for as long as the scanner answers 429. In both cases a 403 becomes
// OS_STS_USBHTTP_NOTOWNER and is passed to NotOwner.
EOSSTS COsUsbHttp::DeleteApiScannerEvent(bool a_blDrain, bool a_blWait, bool a_blLock) {
  OSLOGDBG(OS_LOG_INFO, "event>>> DeleteApiScannerEvent enter(%d,%d,%d)...", (int)a_blDrain, (int)a_blWait,
           (int)a_blLock);
  if (BaseUrl().empty()) return OS_STS_SUCCESS;
  std::unique_lock<std::mutex> settings(m_p->mutexSettings, std::defer_lock);
  // ReadSettings passes a_blLock false because GetApiConfigSettings already holds mutexSettings;
  // locking it again on the same thread would hang or worse.
  if (a_blWait && a_blLock) settings.lock();
  if (a_blDrain) DrainUsb();
  long status = 0;
  EOSSTS result = OS_STS_SUCCESS;
  if (!a_blWait) {
    EOSSTS sts = SendDelete(100, &status);
    OSLOGDBG(OS_LOG_INFO, "event>>> DeleteApiScannerEvent exit (%d) not waiting...", (int)sts);
    if (status == 403)
      result = OS_STS_USBHTTP_NOTOWNER;
    else if (sts == OS_STS_SUCCESS && (status == 200 || status == 404 || status == 405))
      result = OS_STS_SUCCESS;
    else
      result = OS_STS_FAIL;
  } else {
    while (!m_p->blStop) {
      result = SendDelete(2000, &status);
      // The scanner has no such registration or does not support releasing one. Either way nothing
      // is left to release, so this counts as success whatever WriteRead returned.
      if (status == 404 || status == 405) {
        result = OS_STS_SUCCESS;
        break;
      }
      if (status != 429) break;
      COsTime::Sleep(100, __FILE__, __LINE__);
    }
    // A stop while the scanner was still answering 429 is not treated as an error.
    if (m_p->blStop && status == 429) result = OS_STS_SUCCESS;
    OSLOGDBG(OS_LOG_INFO, "event>>> DeleteApiScannerEvent exit...(%d)", (int)status);
    if (status == 403) result = OS_STS_USBHTTP_NOTOWNER;
  }
  // Released before NotOwner, so that its file work does not keep others waiting for the settings.
  if (settings.owns_lock()) settings.unlock();
  if (result == OS_STS_USBHTTP_NOTOWNER) NotOwner();
  return result;
}
