// The GUI reader's framing of outside bytes: a message's end, its id and
// its first command.
#include <cstddef>
#include <cstdint>

#include "drv/drv_cdrvguiframing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_u64Size) {
  const char* text = reinterpret_cast<const char*>(a_pData);
  size_t offset = 0;
  while (offset < a_u64Size) {
    size_t length = 0;
    if (DrvGuiFrameFind(text + offset, a_u64Size - offset, &length) != DRV_GUIFRAME_WHOLE) break;
    DrvGuiFrameId(text + offset, length);
    char name[64];
    DrvGuiFrameFirstCommand(text + offset, length, name, sizeof name);
    offset += length;
  }
  return 0;
}
