// The step hook of the multi-step writers.
#include "os/os_cosfile_steps.h"

#include <atomic>

namespace {
std::atomic<OsFileStepHook> s_pfnStepHook{nullptr};
}  // namespace

void OsFileSetStepHook(OsFileStepHook a_pfnHook) { s_pfnStepHook.store(a_pfnHook, std::memory_order_release); }

unsigned long OsFileStep(const char* a_szStep, unsigned long a_u64Bytes) {
  // Pairs with the release store in OsFileSetStepHook, so the hook sees what its setter wrote
  // before.
  OsFileStepHook hook = s_pfnStepHook.load(std::memory_order_acquire);
  if (!hook) return a_u64Bytes;
  unsigned long allowed = hook(a_szStep, a_u64Bytes);
  // A hook cannot raise the count: 500 for 100 gives 100.
  return allowed < a_u64Bytes ? allowed : a_u64Bytes;
}
