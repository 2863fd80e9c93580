// What the two panel stand-ins share.
#include "sim/scanpanel/panelchannel.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "drv/drv_cdrvguiframing.h"
#include "os/os_coscfg.h"
#include "os/os_cossocket.h"
#include "os/os_services.h"

namespace {

// With the pause below, PanelConnect keeps trying for about five seconds (50 times 100 ms) plus
// the time the attempts themselves take.
const int kConnectAttempts = 50;
const int kConnectPauseMs = 100;
const unsigned long kReadPiece = 65536;
// The read status on which PanelReadMessages tries again; any other status but success ends its
// loop.
const EOSSTS kNothingYet = static_cast<EOSSTS>(12);

// Guards s_transcript, since scanpanel records sent messages on its script thread while its reader
// thread records received ones.
std::mutex s_mutexTranscript;
FILE* s_transcript = nullptr;

}  // namespace

void PanelTranscriptOpen(const char* a_szVariable) {
  const char* path = getenv(a_szVariable);
  // Appending keeps the records of earlier runs. No lock is taken here, so open the transcript
  // before starting a thread that records.
  if (path) s_transcript = fopen(path, "a");
}

void PanelRecord(const char* a_szKind, const std::string& a_text) {
  std::lock_guard<std::mutex> lock(s_mutexTranscript);
  if (!s_transcript) return;
  // The length counts bytes, so a reader can step over line feeds inside the text: "hello" gives
  // "ARG 5", then the five bytes.
  fprintf(s_transcript, "%s %zu\n", a_szKind, a_text.size());
  fwrite(a_text.data(), 1, a_text.size(), s_transcript);
  fputc('\n', s_transcript);
  // The panels may leave through _exit, which does not flush stdio buffers; without this the last
  // records would be lost.
  fflush(s_transcript);
}

void PanelTranscriptClose() {
  std::lock_guard<std::mutex> lock(s_mutexTranscript);
  if (s_transcript) fclose(s_transcript);
  s_transcript = nullptr;
}

std::string PanelField(const std::string& a_uisockets, const std::string& a_section, const std::string& a_element) {
  size_t at = a_uisockets.find("<" + a_section + ">");
  if (at == std::string::npos) return "";
  at = a_uisockets.find("<" + a_element + "><![CDATA[", at);
  if (at == std::string::npos) return "";
  // Skips the element's two angle brackets and the nine characters of "<![CDATA[": for "port", 4 +
  // 11 = 15.
  at += a_element.size() + 11;
  size_t end = a_uisockets.find("]]>", at);
  return end == std::string::npos ? "" : a_uisockets.substr(at, end - at);
}

bool PanelServicesStart(const std::string& a_uisockets, const char* a_szProgram) {
  if (PanelField(a_uisockets, "drv2gui", "address") != "@SHAREDMEMORY") return false;
  const std::string arguments = std::string("<arguments><uniquename>") + a_szProgram +
                                "</uniquename><entity>utility</entity><loglevel>0</loglevel></arguments>";
  OsServicesStart(arguments.c_str());
  // Where the driver keeps its named events, when the caller knows better
  // than the layout this process works out for itself.
  const char* common = getenv("SCANPANEL_COMMONDIR");
  if (common && g_poscfg) g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, common);
  return true;
}

void PanelServicesStop(bool a_blStarted) {
  // Both callers let their sockets go out of scope first, so the services outlast them.
  if (a_blStarted) OsServicesStop();
}

bool PanelConnect(COsSocket* a_psocket, const std::string& a_uisockets, const char* a_szSection,
                  const char* a_szProgram) {
  const std::string address = PanelField(a_uisockets, a_szSection, "address");
  const std::string port = PanelField(a_uisockets, a_szSection, "port");
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (a_psocket->Connect(address.c_str(), port.c_str(), a_szProgram, (unsigned long long)getppid(), false, 0, false,
                           false, OS_SOCKETTLS_NONE) == OS_STS_SUCCESS)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kConnectPauseMs));
  }
  return false;
}

void PanelReadMessages(COsSocket* a_psocket, const std::function<bool(const std::string&)>& a_take) {
  // Holds bytes not yet taken, as a message may span several reads and one read may bring several
  // messages.
  std::string pending;
  std::vector<char> buffer(kReadPiece + 1);
  for (;;) {
    unsigned long count = 0;
    const EOSSTS sts = a_psocket->ReadString(buffer.data(), kReadPiece, &count, 0xFFFFFFFFUL, 0);
    if (sts == kNothingYet) continue;
    if (sts != OS_STS_SUCCESS) return;
    pending.append(buffer.data(), count);
    size_t length = 0;
    // Takes out every whole message before reading again; an incomplete one stays in pending until
    // more bytes arrive.
    while (DrvGuiFrameFind(pending.data(), pending.size(), &length) == DRV_GUIFRAME_WHOLE) {
      const std::string message = pending.substr(0, length);
      pending.erase(0, length);
      PanelRecord("RECV", message);
      if (!a_take(message)) return;
    }
  }
}
