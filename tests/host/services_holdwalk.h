// Random walks over the holders of the platform services: a host's own
// start and stop, the opens, tasks and closes of DriverEntry, DataEntry and
// DeviceEvent (the entries' count), and LogCollector's open and close, made
// from a seed or from a fuzzer's bytes.  A small model of who holds what
// says after every step whether the services must run:
//   1. they run exactly while someone holds them: the host (its start until
//      its stop), an entry of the count that is open, or the collector
//      (between steps no call is in progress);
//   2. a host's stop while an entry or the collector holds them lets go of
//      the host's hold alone, with exactly one line in the log;
//   3. an open is answered as the holds say: fail once the entries' count
//      has fallen to none (they start the services once per process), and
//      DriverEntry's after DataEntry made device data of its own; every
//      close success, but DataEntry's call after the driver closed under
//      the device data it works on, which fails and gives back its hold;
//      a task on a closed entry fails;
//   4. every reply parses (the caller's part: it reads every text).
// Whether the services run is read from what the library shows a host:
// the lines its log gets at every start ("### OsServicesStart...") and
// every stop ("### OsServicesStop..."), counted over the run's log files;
// they run when one more start than stops was logged.
// The walk ends with every holder let go, so that the services must be
// stopped at its end.  A broken rule is reported with the steps up to the
// first one after which it was broken: the shortest failing prefix.
// Header-only; no gtest, so that a fuzz target can use it.
#ifndef TEST_HOST_SERVICES_HOLDWALK_H
#define TEST_HOST_SERVICES_HOLDWALK_H

#include <ftw.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/walk_chooser.h"

namespace holdwalk {

enum class Op {
  kHostStart,
  kHostStop,
  kDriverOpen,
  kDriverTask,
  kDriverClose,
  kDataOpen,
  kDataTask,
  kDataClose,
  kEventOpen,
  kEventClose,
  kCollectorOpen,
  kCollectorClose,
};

inline const char* Name(Op a_eop) {
  static const char* const kNames[] = {"host OsServicesStart", "host OsServicesStop", "DriverEntry open",
                                       "DriverEntry task",     "DriverEntry close",   "DataEntry open",
                                       "DataEntry task",       "DataEntry close",     "DeviceEvent open",
                                       "DeviceEvent close",    "LogCollector open",   "LogCollector close"};
  return kNames[(int)a_eop];
}

using walkchoice::ByteChooser;
using walkchoice::Chooser;
using walkchoice::SeedChooser;

// Who holds the services, as the rule says, and what each step must be
// answered.
class Model {
 public:
  // DataEntry's device data: none, its own, the driver's borrowed, or the
  // driver's after the driver closed (the next DataEntry call drops it).
  enum class Data { kClosed, kOwn, kBorrowed, kOrphaned };

  bool Running() const { return m_blHost || m_iCount > 0 || m_blCollector; }
  int LeftLines() const { return m_iLeftLines; }
  bool HostHolds() const { return m_blHost; }
  bool IsOpen(Op a_eop) const {
    switch (a_eop) {
      case Op::kDriverOpen:
        return m_blDriver;
      case Op::kDataOpen:
        return m_edata == Data::kOwn || m_edata == Data::kBorrowed;
      case Op::kEventOpen:
        return m_blEvent;
      case Op::kCollectorOpen:
        return m_blCollector;
      default:
        return false;
    }
  }

  // The step taken; the status its reply must carry ("" when the rule does
  // not say).
  std::string Apply(Op a_eop) {
    switch (a_eop) {
      case Op::kHostStart:
        m_blHost = true;
        return "";
      case Op::kHostStop:
        if (m_iCount > 0 || m_blCollector) m_iLeftLines++;
        m_blHost = false;
        return "";
      case Op::kDriverOpen:
        return DriverOpen();
      case Op::kDriverTask:
        return m_blDriver ? "" : "fail";
      case Op::kDriverClose:
        if (!m_blDriver) return "success";
        m_blDriver = false;
        if (m_edata == Data::kBorrowed) m_edata = Data::kOrphaned;
        Release();
        return "success";
      case Op::kDataOpen:
      case Op::kDataTask:
      case Op::kDataClose:
        return DataCall(a_eop);
      case Op::kEventOpen:
        if (!Take()) return "fail";
        m_blEvent = true;
        return "success";
      case Op::kEventClose:
        if (m_blEvent) Release();
        m_blEvent = false;
        return "success";
      case Op::kCollectorOpen:
        m_blCollector = true;
        return "success";
      case Op::kCollectorClose:
        m_blCollector = false;
        return "success";
    }
    return "";
  }

 private:
  // One reference of the count; false when the count's services stopped
  // once already.
  bool Take() {
    if (m_iCount == 0 && m_blEverStarted) return false;
    m_blEverStarted = true;
    m_iCount++;
    return true;
  }
  void Release() {
    if (m_iCount > 0) m_iCount--;
  }

  std::string DriverOpen() {
    if (!Take()) return "fail";
    if (m_blDataUsedFirst) {
      Release();
      return "fail";
    }
    m_blDriver = true;
    return "success";
  }

  std::string DataCall(Op a_eop) {
    if (m_edata == Data::kOrphaned) {
      Release();
      m_edata = Data::kClosed;
      return "fail";
    }
    if (a_eop == Op::kDataClose) {
      if (m_edata != Data::kClosed) Release();
      m_edata = Data::kClosed;
      return "success";
    }
    if (a_eop == Op::kDataTask) return m_edata == Data::kClosed ? "fail" : "";
    if (!Take()) return "fail";
    if (m_blDriver) {
      m_edata = Data::kBorrowed;
    } else {
      m_edata = Data::kOwn;
      m_blDataUsedFirst = true;
    }
    return "success";
  }

  bool m_blHost = false;
  int m_iCount = 0;
  bool m_blEverStarted = false;
  bool m_blDriver = false;
  bool m_blDataUsedFirst = false;
  Data m_edata = Data::kClosed;
  bool m_blEvent = false;
  bool m_blCollector = false;
  int m_iLeftLines = 0;
};

// The steps a walk offers.
const Op kAll[] = {Op::kHostStart,   Op::kHostStop,  Op::kDriverOpen,  Op::kDriverTask, Op::kDriverClose,
                   Op::kDataOpen,    Op::kDataTask,  Op::kDataClose,   Op::kEventOpen,  Op::kEventClose,
                   Op::kCollectorOpen, Op::kCollectorClose};

// A sequence of a_iMin to a_iMax steps (fewer when the bytes run out), then the
// steps that let go of every holder left.  A host starts only what it does
// not hold already, and an entry is opened only while it is closed: a
// second start or open is no hold of its own.
inline std::vector<Op> Sequence(Chooser* a_pchooser, const std::vector<Op>& a_offered, int a_iMin, int a_iMax) {
  std::vector<Op> steps;
  Model model;
  const int count = a_iMin + a_pchooser->Pick(a_iMax - a_iMin + 1);
  while ((int)steps.size() < count && a_pchooser->More()) {
    const Op op = a_offered[a_pchooser->Pick((int)a_offered.size())];
    if ((op == Op::kHostStart && model.HostHolds()) || model.IsOpen(op)) continue;
    model.Apply(op);
    steps.push_back(op);
  }
  for (Op close : {Op::kDriverClose, Op::kDataClose, Op::kEventClose, Op::kCollectorClose, Op::kHostStop})
    for (Op offered : a_offered)
      if (offered == close) steps.push_back(close);
  return steps;
}

// What the library's logs show of the services: starts, stops, and the
// host's stops that only let go of the host's hold.
struct Lines {
  int iStarts = 0;
  int iStops = 0;
  int iLeft = 0;
};

const char kStartLine[] = "### OsServicesStart...";
const char kStopLine[] = "### OsServicesStop...";
const char kLeftLine[] = "OsServicesStop: the library's entries still use the services";

inline int Occurrences(const std::string& a_text, const char* a_szWhat) {
  int count = 0;
  for (size_t at = a_text.find(a_szWhat); at != std::string::npos; at = a_text.find(a_szWhat, at + 1)) count++;
  return count;
}

// The lines counted over every regular file below the folder whose name
// says it is a log (links not followed).
inline Lines CountLines(const std::string& a_folder) {
  static Lines* s_plines = nullptr;
  Lines lines;
  s_plines = &lines;
  nftw(
      a_folder.c_str(),
      [](const char* a_szPath, const struct stat*, int a_iType, struct FTW* a_pftw) {
        if (a_iType != FTW_F || !strstr(a_szPath + a_pftw->base, "log") || strstr(a_szPath + a_pftw->base, ".so"))
          return 0;
        std::ifstream in(a_szPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        s_plines->iStarts += Occurrences(content, kStartLine);
        s_plines->iStops += Occurrences(content, kStopLine);
        s_plines->iLeft += Occurrences(content, kLeftLine);
        return 0;
      },
      16, FTW_PHYS);
  s_plines = nullptr;
  return lines;
}

// How the walk reaches the library.  Each entry takes a task body (the
// runner wraps it in its envelope) and gives the reply's text.
struct Runner {
  std::function<std::string(Op, const std::string&)> call;
  std::function<void()> start;
  std::function<void()> stop;
  // The reply's status ("success", "fail"), or "" when it does not parse.
  std::function<std::string(const std::string&)> status;
  // The lines the logs show now.
  std::function<Lines()> lines;
  // The task bodies: DriverEntry's open (on the simulated model) and task,
  // DataEntry's open and task, DeviceEvent's open.
  std::string driverOpen, driverTask, dataOpen, dataTask, eventOpen;
};

struct Finding {
  bool blFound = false;
  size_t iStep = 0;
  std::string what;
  std::string listing;  // the steps up to the failing one, with their answers
};

inline std::string Body(const Runner& a_runner, Op a_eop) {
  switch (a_eop) {
    case Op::kDriverOpen:
      return a_runner.driverOpen;
    case Op::kDriverTask:
      return a_runner.driverTask;
    case Op::kDataOpen:
      return a_runner.dataOpen;
    case Op::kDataTask:
      return a_runner.dataTask;
    case Op::kEventOpen:
      return a_runner.eventOpen;
    case Op::kCollectorOpen:
      return "<interfaceopen/>";
    default:
      return "<interfaceclose/>";
  }
}

// Runs the steps, checking the rules after each; stops at the first broken.
inline Finding Walk(const Runner& a_runner, const std::vector<Op>& a_steps) {
  Model model;
  Finding finding;
  for (size_t at = 0; at < a_steps.size() && !finding.blFound; at++) {
    const Op op = a_steps[at];
    const std::string expected = model.Apply(op);
    std::string answer;
    if (op == Op::kHostStart) {
      a_runner.start();
    } else if (op == Op::kHostStop) {
      a_runner.stop();
    } else {
      const std::string reply = a_runner.call(op, Body(a_runner, op));
      answer = a_runner.status(reply);
      if (answer.empty()) {
        finding.blFound = true;
        finding.what = "rule 4: the reply does not parse: " + reply.substr(0, 400);
      } else if (!expected.empty() && answer != expected) {
        finding.blFound = true;
        finding.what = "rule 3: answered " + answer + " where the holds say " + expected;
      }
    }
    const Lines lines = a_runner.lines();
    const int running = lines.iStarts - lines.iStops;
    if (!finding.blFound && (running < 0 || running > 1 || (running == 1) != model.Running())) {
      finding.blFound = true;
      finding.what = std::string("rule 1: the services ") + (model.Running() ? "must run" : "must not run") +
                     ", the logs show " + std::to_string(lines.iStarts) + " starts and " +
                     std::to_string(lines.iStops) + " stops";
    }
    if (!finding.blFound && lines.iLeft != model.LeftLines()) {
      finding.blFound = true;
      finding.what = "rule 2: " + std::to_string(lines.iLeft) + " lines \"" + kLeftLine + "...\" where " +
                     std::to_string(model.LeftLines()) + " host stops came while the library held the services";
    }
    finding.listing += "  " + std::to_string(at + 1) + ". " + Name(op) + (answer.empty() ? "" : "  -> " + answer) +
                       (model.Running() ? "  (held)" : "  (nothing holds)") + "\n";
    if (finding.blFound) finding.iStep = at;
  }
  return finding;
}

inline std::string Account(const std::string& a_origin, const Finding& a_finding, size_t a_iSteps) {
  return a_origin + ": broken after step " + std::to_string(a_finding.iStep + 1) + " of " +
         std::to_string(a_iSteps) + ", " + a_finding.what + "\nthe shortest failing prefix:\n" + a_finding.listing;
}

}  // namespace holdwalk

#endif
