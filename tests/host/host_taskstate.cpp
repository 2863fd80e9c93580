// Where a task of several commands leaves the driver, through the exported
// entry points alone: the driver stands where its commands lead, each in
// turn, as the same commands sent one task each leave it, so that a scan
// or a session a later command of the task ended is over.  The library is
// loaded with dlopen from a private installation laid out as "make demo"
// lays it out, with the device-manager and image-processing stand-ins.
// The driver's command state is read without changing it: an open sent to
// an open driver is refused by the state machine, which names the state it
// refused it in on its log line.  Every reply is read back by xmllint.
// The platform services start once per process, so each road runs in a
// child process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;

using Model = hostroad::ScanModel;
const auto& kModels = hostroad::kScanModels;

class Host : public hostroad::ModelHost {
 public:
  Host(const std::string& a_root, const Model& a_model) : hostroad::ModelHost(a_root, a_model) {}

  // The task sent on a thread of its own: a call that does not come back
  // within a minute fails the road, which ends there (its thread is still
  // inside the library).
  std::string DriverWithin(const std::string& a_body) {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    auto reply = std::make_shared<std::string>();
    std::thread call([this, a_body, reply, &mutex, &done, &answered] {
      std::string text = Driver(a_body);
      std::lock_guard<std::mutex> lock(mutex);
      *reply = text;
      answered = true;
      done.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return answered; })) {
      ADD_FAILURE() << "no answer within a minute to " << a_body;
      fflush(stdout);
      _exit(1);
    }
    lock.unlock();
    call.join();
    return *reply;
  }

  // The driver's command state, by the line its state machine logs when it
  // refuses an open: refused, the open runs nothing and moves nothing.
  std::string State() {
    const std::string reply = Driver("<interfaceopen/>");
    EXPECT_EQ("invalidstate", Status(reply)) << reply;
    static const std::string kRefused = "The Xml command <interfaceopen> is not valid in the ";
    const std::string text = LogSince();
    const size_t at = text.rfind(kRefused);
    const size_t from = at == std::string::npos ? at : at + kRefused.size();
    const std::string state = from == std::string::npos ? "" : text.substr(from, text.find(' ', from) - from);
    EXPECT_NE("", state) << "the refused open logged no state";
    return state;
  }

  void FeedSheets(int a_iSheets) { Device().pfnScanBatch(a_iSheets, (Root() + "/batch").c_str()); }

 private:
  // What the driver's log gained since the last call.
  std::string LogSince() {
    if (m_log.empty()) {
      std::string found;
      testsupport::RunProgram({"find", Root() + "/var", "-name", "*.log", "-type", "f"}, &found);
      m_log = found.substr(0, found.find('\n'));
    }
    std::ifstream in(m_log, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= m_logRead) return "";
    in.seekg(m_logRead);
    std::string text((size_t)(size - m_logRead), '\0');
    in.read(&text[0], (std::streamsize)text.size());
    m_logRead = size;
    return text;
  }

  std::string m_log;
  std::streamoff m_logRead = 0;
};

// The commands of the tables, by the name the rows show and the body the
// host sends: those of the state machine's table that begin and end scans,
// sessions and the other states, with commands each of those states admits
// that pass, and commands that fail.  The stand-ins answer each at once
// and alike each time (the state machine's own model is walked through
// every command of its table by the unit tests).
struct Command {
  const char* szName;
  const char* szBody;
};

const Command kCommands[] = {
    {"get", "<get><id>contrast</id></get>"},
    {"setmany", "<setmany><set><id>contrast</id><valuecurrent>30</valuecurrent></set></setmany>"},
    {"appinput", "<appinput/>"},
    {"getoutput", "<getoutput/>"},
    {"scanbegin", "<scanbegin/>"},
    {"scanend", "<scanend/>"},
    {"scanrequeststop", "<scanrequeststop/>"},
    {"sessionbegin", "<sessionbegin/>"},
    {"sessionend", "<sessionend/>"},
    {"sessionbounce", "<sessionbounce/>"},
    {"calibratebegin", "<calibratebegin/>"},
    {"calibrateend", "<calibrateend/>"},
    {"uibegin", "<uibegin/>"},  // the stand-in GUI does not come up: it fails
    {"uiend", "<uiend/>"},
    {"export", "<export><id>status</id></export>"},  // refused by its handler
};
const int kCommandCount = sizeof kCommands / sizeof kCommands[0];

// The commands that end and begin scans and sessions, for the tasks of
// three commands, by their places in the table.
std::vector<int> ScanAndSession() {
  std::vector<int> places;
  for (const char* name : {"get", "scanbegin", "scanend", "sessionbegin", "sessionend"})
    for (int at = 0; at < kCommandCount; ++at)
      if (std::string(kCommands[at].szName) == name) places.push_back(at);
  return places;
}

// The name of a task's commands, as a row shows it.
std::string Shown(const std::string& a_start, const std::vector<int>& a_task) {
  std::string text = a_start + ":";
  for (int command : a_task) text += std::string(" ") + kCommands[command].szName;
  return text;
}

// An output poll answers by what the device has at hand when it asks: an
// image, a sheet's end or not yet are all the same answer here.
std::string Answer(const std::string& a_reply) {
  const std::string status = Status(a_reply);
  return status == "noimageready" || status == "endofsheet" ? "success" : status;
}

class TableHost : public Host {
 public:
  using Host::Host;

  // A task the state refuses runs nothing: what is known of the driver
  // stays true.
  std::string Send(const std::string& a_body) {
    const std::string reply = DriverWithin(a_body);
    if (Status(reply) != "invalidstate") {
      m_known.clear();
      m_fresh = false;
    }
    return reply;
  }

  // The driver's state, read and kept.
  std::string Seen() { return m_known = State(); }

  // The driver brought to the start state along the commands that lead
  // there, each answered success, with two sheets in the feeder: a scan
  // of the row begins afresh.
  void Reach(const std::string& a_start) {
    if (m_fresh && m_known == a_start) return;
    const std::string state = m_known.empty() ? Seen() : m_known;
    static const struct {
      const char* szFrom;
      const char* szEnd;
    } kEnds[] = {{"Scan", "<scanend/>"},           {"Calibrate", "<calibrateend/>"}, {"Diagnostic", "<diagnosticend/>"},
                 {"Download", "<downloadend/>"}, {"UI", "<uiend/>"}};
    for (const auto& end : kEnds)
      if (state == end.szFrom) Expect(end.szEnd);
    if (a_start == "Opened") {
      if (state != "Opened") Expect("<sessionend/>");
    } else if (state == "Opened") {
      Expect("<sessionbegin/>");
      Expect("<set><id>inputdocument</id><valuecurrent>" + std::string(GetModel().szSides) + "</valuecurrent></set>");
    }
    FeedSheets(2);
    if (a_start == "Scan") Expect("<scanbegin/>");
    ASSERT_EQ(a_start, Seen()) << "the driver did not reach the row's start";
    m_fresh = true;
  }

  // One row: wherever the task is admitted, its answer and the state it
  // leaves are those of its commands sent one task each.  A command that
  // fails before the last is left out of the comparison: whether the task
  // went on after it is its handler's own choice, which a host does not
  // see.  Gives whether the row was compared.
  bool Row(const std::string& a_start, const std::vector<int>& a_task) {
    const std::string shown = Shown(a_start, a_task);
    // The task sent whole.
    EXPECT_NO_FATAL_FAILURE(Reach(a_start));
    if (::testing::Test::HasFatalFailure()) return false;
    std::string body;
    for (int command : a_task) body += kCommands[command].szBody;
    const std::string together = Answer(Send(body));
    const std::string togetherState = Seen();
    if (together == "invalidstate") {
      EXPECT_EQ(a_start, togetherState) << "a refused task moved the driver: " << shown;
      return false;
    }
    // Its commands sent one task each, up to the first that does not
    // answer success.
    EXPECT_NO_FATAL_FAILURE(Reach(a_start));
    if (::testing::Test::HasFatalFailure()) return false;
    std::string apart;
    size_t sent = 0;
    for (int command : a_task) {
      apart = Answer(Send(kCommands[command].szBody));
      ++sent;
      if (apart != "success") break;
    }
    const std::string apartState = Seen();
    EXPECT_NE("invalidstate", apart) << "the admitted task's commands are refused one task each: " << shown;
    if (sent < a_task.size()) return false;
    // A task holding a setmany whose last command failed is answered
    // badvalue, its values put back, when that command stopped the task.
    bool setmany = false;
    for (int command : a_task) setmany |= std::string(kCommands[command].szName) == "setmany";
    if (!setmany || together != "badvalue") {
      EXPECT_EQ(apart, together) << "the answer differs from the commands sent one task each: " << shown;
    }
    EXPECT_EQ(apartState, togetherState) << "the state differs from the commands sent one task each: " << shown;
    return true;
  }

 private:
  std::string m_known;   // the state the driver was last seen in; "" when it may have moved since
  bool m_fresh = false;  // nothing has run since the driver reached it

  void Expect(const std::string& a_body) {
    const std::string reply = Send(a_body);
    ASSERT_EQ("success", Status(reply)) << a_body << "\n" << reply;
  }
};

void RunInChild(const Model& a_model, const std::function<void(TableHost&)>& a_road) {
  hostroad::RunOpened(a_model, a_road);
}

class HostTaskState : public ::testing::TestWithParam<Model> {};

// A task that ends a scan or a session by a later command leaves the
// driver where that command leads: the scan is over, so an output poll is
// refused at once (it never waits for a scan that has ended), and after a
// session's end a scan is refused and a session begins.
TEST_P(HostTaskState, ATaskLeavesTheDriverWhereItsLastCommandLeads) {
  RunInChild(GetParam(), [&](TableHost& host) {
    const struct {
      const char* szStart;
      const char* szTask;
      const char* szState;
    } kRows[] = {
        {"Scan", "<get><id>contrast</id></get><scanend/>", "Initialized"},
        {"Scan", "<appinput/><scanend/>", "Initialized"},
        {"Scan", "<get><id>contrast</id></get><sessionend/>", "Opened"},
        {"Scan", "<scanend/><sessionend/>", "Opened"},
        {"Initialized", "<get><id>contrast</id></get><sessionend/>", "Opened"},
    };
    for (const auto& row : kRows) {
      SCOPED_TRACE(std::string(row.szStart) + ": " + row.szTask);
      ASSERT_NO_FATAL_FAILURE(host.Reach(row.szStart));
      const std::string reply = host.Send(row.szTask);
      EXPECT_EQ("success", Status(reply)) << reply;
      EXPECT_EQ(row.szState, host.Seen());
      const std::string output = host.Send("<getoutput/>");
      EXPECT_EQ("invalidstate", Status(output)) << output;
      if (std::string(row.szState) == "Opened") {
        const size_t scans = host.DeviceTasks("scanbegin");
        const std::string scan = host.Send("<scanbegin/>");
        EXPECT_EQ("invalidstate", Status(scan)) << scan;
        EXPECT_EQ(scans, host.DeviceTasks("scanbegin")) << "a scan began at the device without a session";
      }
      // The driver goes on: a session and a scan of two sheets, ended.
      ASSERT_NO_FATAL_FAILURE(host.Reach("Scan"));
      EXPECT_EQ(2 * host.GetModel().iImagesPerSheet, host.TakeTiffImages());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Models, HostTaskState, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& a_info) { return std::string(a_info.param.szName); });

// The tasks of a table from a start, split by their first command into
// parts of about the same work (every part-th of them): Opened admits few.
struct Part {
  std::string start;
  int iPart;  // from 0
  int iParts;
};

const Part kParts[] = {{"Opened", 0, 1}, {"Initialized", 0, 2}, {"Initialized", 1, 2}, {"Scan", 0, 2}, {"Scan", 1, 2}};

// The part's first commands among those given.
std::vector<int> FirstOf(const std::vector<int>& a_commands, const Part& a_part) {
  std::vector<int> firsts;
  for (size_t at = 0; at < a_commands.size(); ++at)
    if ((int)(at % a_part.iParts) == a_part.iPart) firsts.push_back(a_commands[at]);
  return firsts;
}

std::vector<int> AllCommands() {
  std::vector<int> places;
  for (int at = 0; at < kCommandCount; ++at) places.push_back(at);
  return places;
}

using TableParam = std::tuple<Model, Part>;

std::string TableName(const ::testing::TestParamInfo<TableParam>& a_info) {
  const Part& part = std::get<1>(a_info.param);
  return std::string(std::get<0>(a_info.param).szName) + "_" + part.start + "_" + std::to_string(part.iPart + 1);
}

void PrintTo(const Part& a_part, std::ostream* a_pstream) {
  *a_pstream << a_part.start << " " << a_part.iPart + 1 << "/" << a_part.iParts;
}

class HostTaskTable : public ::testing::TestWithParam<TableParam> {};

// Every task of two commands of the table, from the start: wherever it is
// admitted, its answer and the state it leaves are those of its commands
// sent one task each.
TEST_P(HostTaskTable, EachTaskOfTwoCommandsMovesAsItsCommandsSentOneTaskEach) {
  const Part& part = std::get<1>(GetParam());
  RunInChild(std::get<0>(GetParam()), [&](TableHost& host) {
    int compared = 0;
    for (int first : FirstOf(AllCommands(), part))
      for (int second = 0; second < kCommandCount; ++second) {
        if (::testing::Test::HasFatalFailure()) return;
        compared += host.Row(part.start, {first, second});
      }
    // Each part holds tasks that are admitted and pass.
    EXPECT_LE(5, compared);
  });
}

INSTANTIATE_TEST_SUITE_P(ModelsAndStarts, HostTaskTable,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kParts)), TableName);

class HostThreeCommandTasks : public ::testing::TestWithParam<TableParam> {};

// Every task of three commands that end and begin scans and sessions, from
// the start, moves as its commands sent one task each (on one model: the
// state machine is the same for both, and the table of two commands runs
// on both).
TEST_P(HostThreeCommandTasks, EachTaskOfThreeScanAndSessionCommandsMovesAsItsCommandsSentOneTaskEach) {
  const Part& part = std::get<1>(GetParam());
  RunInChild(std::get<0>(GetParam()), [&](TableHost& host) {
    int compared = 0;
    const std::vector<int> commands = ScanAndSession();
    ASSERT_EQ(5u, commands.size());
    for (int first : FirstOf(commands, part))
      for (int second : commands)
        for (int third : commands) {
          if (::testing::Test::HasFatalFailure()) return;
          compared += host.Row(part.start, {first, second, third});
        }
    EXPECT_LE(5, compared);
  });
}

INSTANTIATE_TEST_SUITE_P(ModelsAndStarts, HostThreeCommandTasks,
                         ::testing::Combine(::testing::Values(kModels[1]), ::testing::ValuesIn(kParts)),
                         TableName);

}  // namespace
