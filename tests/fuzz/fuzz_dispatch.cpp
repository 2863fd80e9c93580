// A device-manager library's reply over arbitrary bytes, parsed by the
// report dispatcher as a reply for the database and as one for a log
// record, for either half and either kind of parse.
#include <cstdint>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "dev/dev_types.h"
#include "dev/dp/dp_cdispatch.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Target {
  CDatabase* pdatabase;
  CDispatch* pdispatch;
};

// A few settings the reports write, accessible as a model would have them.
void Accessible(EDBID a_edbid, int a_iFirst, int a_iLast) {
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE);
  if (!datum) return;
  if (datum->GetContainerType() == DB_CONTAINERTYPE_ENUM) {
    CDbEnum* e = static_cast<CDbEnum*>(datum);
    for (int item = a_iFirst; item <= a_iLast; item++) e->AddCurrentItem(item);
    e->CopyCurrentLong(a_iFirst);
  } else if (datum->GetContainerType() == DB_CONTAINERTYPE_RANGE) {
    static_cast<CDbRange*>(datum)->SetCurrent(a_iFirst, a_iFirst, a_iLast, 1);
  }
  datum->SetAccess(DB_ACCESS_READWRITE);
}

Target& Get() {
  static Target* s_ptarget = [] {
    FuzzServices::Get();
    Target* target = new Target{new CDatabase(), new CDispatch()};
    Accessible(DB_ID_FIRMWARE, 1, 2);
    Accessible(DB_ID_MULTIFEEDRESPONSE, 1, 9);
    Accessible(DB_ID_METERPAGECOUNT, 0, 1000000);
    Accessible(DB_ID_CARTRIDGEDETECTED, 1, 5);
    target->pdispatch->SetupDispatchTemplate();
    target->pdispatch->SetupDispatchOutput();
    return target;
  }();
  return *s_ptarget;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  Target& target = Get();
  if (a_size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(a_data), a_size);
  const EDBID_FIRMWARE half = a_size % 2 ? DB_FIRMWARE_FLATBED : DB_FIRMWARE_ADF;
  target.pdispatch->Process(text.c_str(), target.pdatabase, a_size % 3 == 0, half);
  DeviceLog log = {};
  target.pdispatch->Process(text.c_str(), &log, false, half);
  if (log.pData) g_posmem->Free(log.pData, __FILE__, __LINE__, OS_LOG_MEM);
  target.pdispatch->ProcessOutput(text.c_str());
  return 0;
}
