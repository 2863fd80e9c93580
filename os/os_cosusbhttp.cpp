#include "os/os_cosusbhttp.h"

#include <cstdio>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"

COsUsbHttp::COsUsbHttp(unsigned int a_u32Buttons, const char* a_szFolder, EOSSTS (*a_pfnCallback)(void*),
                       bool a_blEvents, char* a_szPcid, size_t a_sizePcid) {
  if (a_u32Buttons == 0xFFFFFFFFu && !a_szFolder && !a_pfnCallback && !a_blEvents) ReadPcid(a_szPcid, a_sizePcid);
}

COsUsbHttp::~COsUsbHttp() {}

void COsUsbHttp::ReadPcid(char* a_szPcid, size_t a_sizePcid) {
  if (!a_szPcid || !a_sizePcid) return;
  a_szPcid[0] = 0;
  char folder[512];
  COsFile::PathSet(folder, sizeof folder, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY));
  COsFile::PathAppend(folder, sizeof folder, "vsscannerservice");
  COsFile::PathAppend(folder, sizeof folder, "filters");
  char path[512];
  if (!OsFilePathJoin(path, sizeof path, folder, "pcid.txt")) return;

  char* text = nullptr;
  GUID guid;
  char id[64] = "";
  if (COsFile::ReadFile(path, &text, true, 0, nullptr, 1000) == OS_STS_SUCCESS && text) {
    // Line ends and blanks around the identifier are not part of it.
    char trimmed[64] = "";
    sscanf(text, "%63s", trimmed);
    if (COsString::StrToGuid(&guid, trimmed, false)) COsString::SStrCpy(id, sizeof id, trimmed);
  }
  OsMemFree(text);
  if (!id[0]) {
    if (!COsFile::Exists(folder)) COsFile::Create(folder);
    if (!COsString::StrCreateGuid(id, sizeof id, &guid, false)) return;
    if (COsFile::WriteFile(path, id, false, true, 1000, 0) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "OsFileWriteFile failed...<%s>", path);
    }
  }
  COsString::SStrCpy(a_szPcid, a_sizePcid, id);
}
