// The calls of a calibration's or the diagnostics' worker into the device.
#include "dev/dev_workercalls.h"

#include <atomic>

namespace {

// The workers of the process inside a call, and what the last to enter
// was doing.
std::atomic<int> s_iInside{0};
std::atomic<const char*> s_szInside{""};

}  // namespace

void DevWorkerCalls::Open(const char* a_szWhat) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_szWhat = a_szWhat;
  m_blSealed = false;
}

void DevWorkerCalls::Seal() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_blSealed = true;
}

bool DevWorkerCalls::SealUnlessInside() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_blInside) return false;
  m_blSealed = true;
  return true;
}

bool DevWorkerCalls::Enter() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_blSealed) return false;
  m_blInside = true;
  s_szInside = m_szWhat;
  s_iInside++;
  return true;
}

bool DevWorkerCalls::Sealed() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_blSealed;
}

void DevWorkerCalls::Leave() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_blInside) return;
  m_blInside = false;
  s_iInside--;
}

void DevWorkerCalls::Forget() { Leave(); }

bool DevWorkerCalls::SealedInside() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_blSealed && m_blInside;
}

const char* DevWorkerCalls::AnyInside() { return s_iInside.load() > 0 ? s_szInside.load() : nullptr; }
