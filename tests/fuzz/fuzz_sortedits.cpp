// The sort manager's edit state under sequences of sort commands decoded
// from arbitrary bytes: each input is a walk of tests/support/sort_editwalk.h
// (begins, kept and cancelled ends, setting changes, deletes, moves, sets,
// profile saves and loads, with valid and refused values) sent to the
// sorter of a fresh database whose scanner sorts by barcode, multifeed,
// patch and size.  After every command a full get is read and the walk's
// model checks the rules of the edit state; every text the sorter gives
// back must be one XML document.  A broken rule stops the run with the
// rule, the finding and the commands up to it.
//
// A profile is saved as the profile writer saves the sorter (the text it
// keeps, and the sorter's profile copy) and loaded as the profile loader
// applies it: a reset of every feature, then a set of the saved text.
// Whether the profile counts as modified is the sorter's answer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbsorter.h"
#include "db/db_def.h"
#include "db/db_dbxmltext.h"
#include "tests/db/test_sortinquiry.h"
#include "tests/fuzz/fuzz_sortdatabase.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/sort_editwalk.h"

namespace {

// A text of the sorter's: a document (a reply's several elements inside a
// root of ours), or nothing.
void MustParse(const char* a_szText, const std::string& a_what) {
  if (!a_szText || DbXmlDocumentIsWellFormed(("<r>" + std::string(a_szText) + "</r>").c_str())) return;
  fprintf(stderr, "rule 5 broken: %s is not one XML document:\n%s\n", a_what.c_str(), a_szText);
  abort();
}

// The text, parsed, as a string; the sorter's own text is freed.
std::string Taken(char* a_szText, const std::string& a_what) {
  MustParse(a_szText, a_what);
  std::string text = a_szText ? a_szText : "";
  OsMemFree(a_szText);
  return text;
}

CDatabase* NewDatabase() {
  return FuzzSortingDatabase(sortertest::kBarcodeInquiry, sortertest::kMultifeedInquiry, sortertest::kPatchInquiry,
                             sortertest::kSizeInquiry);
}

// One walk on its own database, as the host's road answers each command.
class Walk {
 public:
  Walk() : m_pdatabase(NewDatabase()), m_psorter(m_pdatabase->GetDbSorter()) {}
  ~Walk() { delete m_pdatabase; }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  std::vector<sortwalk::Outcome> Run(const std::vector<sortwalk::Step>& a_steps, std::string* a_pstart) {
    Send("<sortmgrset>" + std::string(sortwalk::kBaseline) + "</sortmgrset>", "the baseline's set");
    *a_pstart = FullGet();
    std::vector<sortwalk::Outcome> outcomes;
    for (const sortwalk::Step& step : a_steps) {
      sortwalk::Outcome outcome;
      if (step.eop == sortwalk::Op::kCreate)
        outcome.status = Create(step.text, &outcome.saved);
      else if (step.eop == sortwalk::Op::kLoad)
        outcome.status = Load(step.text);
      else
        outcome.status = Send(step.text, sortwalk::Describe(step));
      outcome.report = FullGet();
      outcome.profileState = m_pdatabase->SorterIsProfileModified() ? "modified" : "current";
      outcomes.push_back(outcome);
    }
    return outcomes;
  }

 private:
  // The host's answer: a reply is success; no reply is success only for a
  // cancel whose reply is empty and that did not fail.
  std::string Send(const std::string& a_command, const std::string& a_what) {
    m_psorter->SetDrvSts(DRV_STS_SUCCESS);
    char* reply = m_psorter->ProcessSortmgrSend(a_command.c_str());
    const bool answered = reply != nullptr;
    Taken(reply, "the reply to " + a_what);
    const bool empty = m_psorter->GetReportType() == SORTER_REPORT_EMPTY && m_psorter->GetDrvSts() != DRV_STS_FAIL;
    m_psorter->SetDrvSts(DRV_STS_SUCCESS);
    return answered || empty ? "success" : "fail";
  }

  std::string FullGet() { return Taken(m_psorter->ProcessSortmgrSend(sortwalk::kGetAll), "a full get"); }

  std::string Create(const std::string& a_name, std::string* a_psaved) {
    *a_psaved = Taken(const_cast<char*>(m_pdatabase->SorterGetSavedXml(DB_GROUP_SORTALL)), "the saved sorter");
    m_profiles[a_name] = *a_psaved;
    return m_pdatabase->SorterSaveProfile() == DB_STS_SUCCESS ? "success" : "fail";
  }

  std::string Load(const std::string& a_name) {
    auto profile = m_profiles.find(a_name);
    if (profile == m_profiles.end()) return "fail";
    if (!m_pdatabase->SorterResetXml(DB_GROUP_SORTALL)) return "fail";
    if (profile->second.empty()) return m_pdatabase->SorterSetXml(DB_GROUP_SORTALL, nullptr, true) ? "success" : "fail";
    return m_pdatabase->SorterSetXml(DB_GROUP_SORTALL, profile->second.c_str(), true) ? "success" : "fail";
  }

  CDatabase* m_pdatabase;
  CDbSorter* m_psorter;
  std::map<std::string, std::string> m_profiles;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_data, size_t a_size) {
  FuzzServices::Get();
  if (a_size > 4096) return 0;
  sortwalk::ByteChooser chooser(a_data, a_size);
  const std::vector<sortwalk::Step> steps = sortwalk::Generator(&chooser).Sequence(1, 60);
  std::string start;
  std::vector<sortwalk::Outcome> outcomes;
  {
    Walk walk;
    outcomes = walk.Run(steps, &start);
  }
  const sortwalk::Finding finding = sortwalk::Check(steps, outcomes, start);
  if (!finding.blFound) return 0;
  std::vector<std::string> statuses;
  for (const sortwalk::Outcome& outcome : outcomes) statuses.push_back(outcome.status);
  const std::vector<sortwalk::Step> upTo(steps.begin(), steps.begin() + (long)finding.iStep + 1);
  fprintf(stderr, "rule %d broken at command %zu: %s\n%s", finding.iRule, finding.iStep + 1, finding.what.c_str(),
          sortwalk::Listing(upTo, statuses).c_str());
  abort();
}
