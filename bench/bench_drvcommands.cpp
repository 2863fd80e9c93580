// The host's get and set commands on their road through the dispatcher
// (parse, command elements, state check, handlers, reply): a <get> of one
// setting beside pugixml parsing the same task text, one <set>, and a
// <setmany> of 50 sets, over the full catalogue with the library's own
// setting dictionary.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <cstring>
#include <string>

#include "bench/bench_catalogue.h"
#include "bench/bench_pugi.h"
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvdispatch.h"
#include "drv/drv_cdrvgui.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

// The dispatcher over a database whose window-0 settings are all offered,
// ranges from 0 to 100, in the state of an open session.
struct Commands {
  CDev dev;
  CDatabase* database;
  CDrvGui* gui;
  CDrvCommandFsm* fsm;
  CDrvDispatch* dispatch;
  bool blReady = false;
  Commands() {
    g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
    database = new CDatabase();
    blReady = database->LoadLookup(DB_API_1, DB_LOADMETHOD_RESOURCE, DRV_LIBRARY_PATH) == DB_STS_SUCCESS;
    BenchOfferCatalogue();
    for (CDbDatum* datum = CDbDatum::DbDatumFindFirstIgnoreAccess(); datum;
         datum = CDbDatum::DbDatumFindNextIgnoreAccess(datum))
      if (datum->GetContainerType() == DB_CONTAINERTYPE_ENUM) OfferDictionaryValues(static_cast<CDbEnum*>(datum));
    gui = new CDrvGui(database, &dev, nullptr);
    fsm = new CDrvCommandFsm(gui);
    dispatch = new CDrvDispatch();
    blReady = blReady && dispatch->Init(fsm, database, &dev, gui, nullptr) == OS_STS_SUCCESS;
    // The first range setting with a host name that takes both values the
    // set tasks write.
    for (int id = 1; blReady && id < DB_ID_LAST && name.empty(); ++id) {
      const DbLookup2* record = database->LookupEdbid((EDBID)id);
      CDbDatum* datum = database->Find((EDBID)id);
      if (!record || !record->szDriverLexicon || !record->szDriverLexicon[0] || !datum ||
          database->GetContainerType(datum) != DB_CONTAINERTYPE_RANGE)
        continue;
      name = record->szDriverLexicon;
      if (!Run(Task(SetTask(10))) || !Run(Task(SetTask(20)))) name.clear();
    }
    blReady = blReady && !name.empty();
  }
  static std::string Task(const std::string& a_body) {
    return "<task bytes='00000000000000000000' id='00000000000000000042' reply='00000000000000000000'>\n" + a_body +
           "</task>\n";
  }
  std::string SetTask(int a_iValue) const {
    return "\t<set>\n\t\t<id>" + name + "</id>\n\t\t<valuecurrent>" + std::to_string(a_iValue) +
           "</valuecurrent>\n\t</set>\n";
  }
  std::string SetManyTask(int a_iBase) const {
    std::string body = "\t<setmany>\n";
    for (int i = 0; i < 50; ++i) body += SetTask((a_iBase + i) % 100);
    return Task(body + "\t</setmany>\n");
  }
  std::string GetTask() const { return Task("\t<get>\n\t\t<id>" + name + "</id>\n\t</get>\n"); }
  std::string name;
  // An enumeration offers every value its dictionary names, the first one
  // current.
  void OfferDictionaryValues(CDbEnum* a_pdbenum) {
    const DbLookup2* record = database->LookupEdbid((EDBID)a_pdbenum->GetId());
    if (!record || !record->u32EnumCount) return;
    for (unsigned int i = 0; i < record->u32EnumCount; ++i) {
      a_pdbenum->AddDefaultItem((int)record->pdblookupenum[i].u32Value);
      a_pdbenum->AddCurrentItem((int)record->pdblookupenum[i].u32Value);
    }
    a_pdbenum->SetDefaultLong((int)record->pdblookupenum[0].u32Value);
    a_pdbenum->CopyCurrentLong((int)record->pdblookupenum[0].u32Value);
  }
  // Runs a task as the driver does and answers whether it succeeded.
  bool Run(const std::string& a_task) {
    fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
    const EOSSTS sts = dispatch->Process(a_task.c_str());
    fsm->ChangeState(dispatch->GetTaskRun());
    return sts == OS_STS_SUCCESS && strstr(database->GetXmlTask()->GetTaskBuffer(), "<status>success</status>");
  }
};

Commands& Shared() {
  static Commands* s_pcommands = new Commands();
  return *s_pcommands;
}


void RunTasks(benchmark::State& a_state, const std::string& a_first, const std::string& a_second) {
  Commands& commands = Shared();
  BenchTaskPair(a_state, commands.blReady && commands.Run(a_first), a_first, a_second,
                [&](const std::string& a_task) { return commands.Run(a_task); });
}

void BM_GetTask_Dispatch(benchmark::State& a_state) { RunTasks(a_state, Shared().GetTask(), Shared().GetTask()); }
BENCHMARK(BM_GetTask_Dispatch);
void BM_GetTask_PugixmlParse(benchmark::State& a_state) { PugiParseTask(a_state, Shared().GetTask()); }
BENCHMARK(BM_GetTask_PugixmlParse);

void BM_SetTask_Dispatch(benchmark::State& a_state) {
  RunTasks(a_state, Commands::Task(Shared().SetTask(10)), Commands::Task(Shared().SetTask(20)));
}
BENCHMARK(BM_SetTask_Dispatch);
void BM_SetTask_PugixmlParse(benchmark::State& a_state) {
  PugiParseTask(a_state, Commands::Task(Shared().SetTask(10)));
}
BENCHMARK(BM_SetTask_PugixmlParse);

void BM_SetMany50_Dispatch(benchmark::State& a_state) {
  RunTasks(a_state, Shared().SetManyTask(0), Shared().SetManyTask(1));
}
BENCHMARK(BM_SetMany50_Dispatch);
void BM_SetMany50_PugixmlParse(benchmark::State& a_state) { PugiParseTask(a_state, Shared().SetManyTask(0)); }
BENCHMARK(BM_SetMany50_PugixmlParse);

}  // namespace

BENCHMARK_MAIN();
