// The platform objects a benchmark of the driver needs, rooted in a fresh
// temporary folder that goes when the program ends (links not followed):
// tracked memory, a debug log and a configuration store holding the
// driver's own tables.
#ifndef BENCH_PLATFORM_H
#define BENCH_PLATFORM_H

#include <stdlib.h>

#include <string>

#include "bench/bench_folder.h"
#include "drv/driverentry.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// The configuration store, or null when the folder or the store cannot be
// made; a_pfolder receives the folder.  The template ends in "XXXXXX".
inline COsCfg* BenchDriverPlatform(const char* a_szTemplate, std::string* a_pfolder) {
  const std::string name = BenchTempFolder(a_szTemplate);
  if (name.empty()) return nullptr;
  *a_pfolder = name;
  setenv("VSQ_SHGETFOLDERPATH", name.c_str(), 1);
  g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  g_poslog = new COsLog("bench", (name + "/bench.log").c_str(), 0, nullptr);
  DrvCfgWriteDefaults();
  char arguments[256];
  if (!DrvCfgArguments(arguments, sizeof arguments)) return nullptr;
  OsCfgVersion version = {};
  return new COsCfg("bench", OS_CFG_ENTITY_UTILITY, arguments, &version, false, nullptr);
}

#endif
