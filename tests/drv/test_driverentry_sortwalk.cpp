// Random walks over the sort manager's edit state, as a host drives it: the
// stand-in host loads the library from a private installation of the
// simulated sorting model and sends, in one session per seed, the baseline
// and then 20 to 60 sort commands made from the seed (begins, kept and
// cancelled ends, setting changes, deletes, moves, sets, profile saves and
// loads over the four features, with valid and refused values), each
// followed by a full get and the profile list.  The model of tests/support/sort_editwalk.h
// checks the rules of the edit state after every command; a seed that
// breaks one is shrunk to its shortest failing sequence, which the failure
// shows with each command's answer.
//
// SORT_WALK_SEEDS=first-last walks other seeds than the fixed ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/drv/test_drv_hostsession.h"
#include "tests/support/sort_editwalk.h"
#include "tests/support/walk_chooser.h"
#include "tests/support/xml_batch.h"

using drvtest::Element;
using drvtest::Status;

namespace {

const char kModel[] = "simsort";

// The seeds CI walks: a few of every kind of command, and the ones that
// found a profile load leaving an edit open, a cancelled delete or move
// adding a rule, a load of the profile in force passed over after a set had
// dropped its copy, an edit's own end answering success after an end of
// the other kind had put it back (16), a refused begin counted as a change
// of the profile (3, 18) and a size edit that a profile of it did not give
// back (1914).
const uint32_t kSeeds[] = {1, 2, 3, 4, 16, 18, 29, 38, 55, 1914};

// The sessions a failing seed may spend on finding its shortest sequence.
const int kShrinkRuns = 40;

std::string Send(const std::string& a_command) { return "<sortmgrsend>" + a_command + "</sortmgrsend>"; }

// The profiles of a session are named apart from those of the sessions
// before it, which stay in the installation.
std::string Body(const sortwalk::Step& a_step, int a_iSession) {
  const std::string profile = a_step.text + " of session " + std::to_string(a_iSession);
  if (a_step.eop == sortwalk::Op::kCreate)
    return "<create><id>profile</id><profileitem><text>" + profile + "</text></profileitem></create>";
  if (a_step.eop == sortwalk::Op::kLoad)
    return "<set><id>profile</id><profileitem><value>" + profile + "</value></profileitem></set>";
  return Send(a_step.text);
}

const char kProfileList[] = "<get><id>profilelist</id></get>";

// Whether the current profile counts as modified, as the profile list
// reports it: "modified", "current", or "" when the reply does not say.
std::string ProfileState(const std::string& a_reply) {
  for (const char* state : {"modified", "current"})
    if (a_reply.find(std::string("<profilestate>") + state + "</profilestate>") != std::string::npos) return state;
  return "";
}

std::vector<uint32_t> Seeds() { return walkchoice::Seeds("SORT_WALK_SEEDS", kSeeds); }

class SortWalk : public drvtest::HostSessionTest, public testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override { Install(kModel); }

  // One session: the baseline, a full get, then each command, a full get
  // and the profile list after it.  With a_pbatch, every reply is gathered
  // for xmllint.
  std::vector<sortwalk::Outcome> Run(const std::vector<sortwalk::Step>& a_steps, std::string* a_pstart,
                                     testsupport::XmlBatch* a_pbatch) {
    std::vector<std::string> bodies = {Send(sortwalk::Wrap("sortmgrset", sortwalk::kBaseline)),
                                       Send(sortwalk::kGetAll)};
    for (const sortwalk::Step& step : a_steps) {
      bodies.push_back(Body(step, m_iSessions + 1));
      bodies.push_back(Send(sortwalk::kGetAll));
      bodies.push_back(kProfileList);
    }
    const std::vector<std::string> replies = Session(bodies);
    if (replies.size() != bodies.size()) return {};
    if (a_pbatch)
      for (size_t at = 0; at < replies.size(); at++)
        a_pbatch->Add("reply " + std::to_string(at) + " to " + bodies[at].substr(0, 200), replies[at]);
    *a_pstart = Element(replies[1], "sortmgrreport");
    std::vector<sortwalk::Outcome> outcomes;
    for (size_t at = 2; at + 2 < replies.size(); at += 3)
      outcomes.push_back(
          {Status(replies[at]), Element(replies[at + 1], "sortmgrreport"), "", ProfileState(replies[at + 2])});
    return outcomes;
  }
};

TEST_P(SortWalk, KeepsTheRulesOfTheEditStateAfterEveryCommand) {
  sortwalk::SeedChooser chooser(GetParam());
  const std::vector<sortwalk::Step> steps = sortwalk::Generator(&chooser).Sequence(20, 60);
  testsupport::XmlBatch batch(m_dir.path());
  std::string start;
  const std::vector<sortwalk::Outcome> outcomes = Run(steps, &start, &batch);
  ASSERT_EQ(steps.size(), outcomes.size());
  const std::vector<std::string> refused = batch.Refused();
  EXPECT_TRUE(refused.empty()) << "seed " << GetParam() << ": rule 5 broken, " << refused.size()
                               << " replies refused by xmllint; the first: "
                               << (refused.empty() ? "" : refused.front().substr(0, 600));
  // Every get of the walk answers.
  ASSERT_NE("", start);
  const sortwalk::Finding finding = sortwalk::Check(steps, outcomes, start);
  if (!finding.blFound) return;
  const sortwalk::Runner run = [this](const std::vector<sortwalk::Step>& a_steps, std::string* a_pstart) {
    return Run(a_steps, a_pstart, nullptr);
  };
  ADD_FAILURE() << sortwalk::Account(run, "seed " + std::to_string(GetParam()), steps, finding, kShrinkRuns);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SortWalk, testing::ValuesIn(Seeds()),
                         [](const testing::TestParamInfo<uint32_t>& a_info) {
                           return "Seed" + std::to_string(a_info.param);
                         });

}  // namespace
