// A scan whose thread cannot start: the begin fails, so that the host is
// not left polling for images that never come, and the next begin scans.
// Thread creation is made to fail once, in this program only, by a
// pthread_create of its own in front of the C library's.
#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include "tests/dev/test_scan_support.h"

namespace {

thread_local bool t_blFailNextThread = false;

}  // namespace

extern "C" int pthread_create(pthread_t* a_pthread, const pthread_attr_t* a_pattr, void* (*a_pfnStart)(void*),
                              void* a_pvArg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create s_pfnReal = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (t_blFailNextThread) {
    t_blFailNextThread = false;
    return EAGAIN;
  }
  return s_pfnReal(a_pthread, a_pattr, a_pfnStart, a_pvArg);
}

namespace {

class ScanStart : public devtest::ScanTest {};

TEST_F(ScanStart, AScanThreadThatCannotStartFailsTheBegin) {
  Open("simsimplex", false);
  Cameras({DB_BIN_BITONAL_FRONT}, 4, false);
  SendConfiguration();
  m_feeder->pfnScanBatch(1, m_images.c_str());
  t_blFailNextThread = true;
  EXPECT_EQ(DEV_STS_FAIL, m_dev->ScanBegin());
  EXPECT_FALSE(t_blFailNextThread) << "the begin tried to start its thread";
  EXPECT_FALSE(m_dev->ScanIsScanning());
  EXPECT_EQ(DEV_STS_CANCEL, m_dev->ScanRequestStop((EDEVSTOPACTION)2)) << "no scan runs";
  m_dev->ScanEnd();

  ASSERT_EQ(DEV_STS_SUCCESS, m_dev->ScanBegin());
  const std::vector<devtest::Output> outputs = Drain();
  m_dev->ScanEnd();
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(DEV_STS_SUCCESS, outputs.front().edevsts);
  EXPECT_EQ(DEV_STS_ENDOFJOB, outputs.back().edevsts);
}

}  // namespace
