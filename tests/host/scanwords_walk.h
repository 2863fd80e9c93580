// Random walks of a device's answers to a scan's getoutput calls, made
// from a seed or from a fuzzer's bytes.  A walk picks a model, a plain or
// an automatic scan, a batch of 1 to 3 sheets, and the answers of the
// device's first getoutput calls (up to 12), each one of:
//   - its own answer (nothing set);
//   - useraction with no report, with or without a callback after it;
//   - useraction with a <useraction> report and no image: the device asks
//     the user and waits for the answer (it answers so until it receives
//     the user input), and the host sends none of its own;
//   - endofsheet, with or without a callback after it;
//   - noimageready, always with the callback the device promises.
// The host polls as a host does and ends every image it is given.  The
// rules, checked after every poll:
//   1. every <getoutput/> answers within a minute and parses;
//   2. before the batch's images are all handed out, a poll answers an
//      image or a word that asks the host to ask again, nothing else;
//   3. the scan ends endofoutput; every image the library made is named to
//      the host exactly once, and reads back with tiffinfo;
//   4. the device was asked no more often than the design lets it: the
//      asks of a clean scan of the same batch (its start, an ask after each
//      image and end of sheet, and the asks its own callbacks wake), one
//      ask at once after each answer of the walk that hands out nothing,
//      one per wake-up the walk adds (a callback it sets), one per user
//      input the device received, one per shortest bounded wait (100 ms)
//      elapsed while the thread asked past a run of such answers, and a
//      slack of 3 for the asks that straddle the start and the end of the
//      scan.  Load can only lower the count;
//   5. the next scan of the session reads two sheets whole.
// A broken rule is reported with the walk's answers up to the getoutput
// call the device had reached when it broke: the failing prefix.
// Header-only; no gtest, so that a fuzz target can use it.
#ifndef TEST_HOST_SCANWORDS_WALK_H
#define TEST_HOST_SCANWORDS_WALK_H

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/walk_chooser.h"

namespace wordwalk {

using walkchoice::ByteChooser;
using walkchoice::Chooser;
using walkchoice::SeedChooser;

enum class Word { kOwn, kUserAction, kUserActionNoImage, kEndOfSheet, kNoImageReady };

struct Answer {
  Word eword = Word::kOwn;
  bool blCallback = false;  // the device calls back imageavailable after it
};

struct Plan {
  int iModel = 0;  // index into the models the runner offers
  bool blAuto = false;
  int iSheets = 1;
  std::vector<Answer> answers;  // the device's first getoutput calls
};

const int kModels = 3;
const int kMaxAnswers = 12;

// The user action the device asks, with no image.
const char kUserActionReport[] = "\t<reportuseraction>\n\t\t<useraction>continue</useraction>\n\t</reportuseraction>\n";

inline const char* WordName(Word a_eword) {
  static const char* const kNames[] = {"(own answer)", "useraction, no report", "useraction, no image",
                                       "endofsheet", "noimageready"};
  return kNames[(int)a_eword];
}

// The device asks the user once in a walk, and only while it has handed
// out nothing yet: it answers so until it has the user's input, in place of
// its own answers, so an answer of its own before it would be lost.
inline Plan MakePlan(Chooser* a_pchooser) {
  Plan plan;
  plan.iModel = a_pchooser->Pick(kModels);
  plan.blAuto = a_pchooser->Pick(2) == 1;
  plan.iSheets = 1 + a_pchooser->Pick(3);
  const int count = a_pchooser->Pick(kMaxAnswers + 1);
  bool asked = false, ownBefore = false;
  while ((int)plan.answers.size() < count && a_pchooser->More()) {
    Answer answer;
    answer.eword = (Word)a_pchooser->Pick(5);
    if (answer.eword == Word::kUserActionNoImage && (asked || ownBefore)) answer.eword = Word::kUserAction;
    if (answer.eword == Word::kUserActionNoImage) asked = true;
    if (answer.eword == Word::kOwn) ownBefore = true;
    answer.blCallback = answer.eword == Word::kNoImageReady ||
                        ((answer.eword == Word::kUserAction || answer.eword == Word::kEndOfSheet) &&
                         a_pchooser->Pick(2) == 1);
    plan.answers.push_back(answer);
  }
  return plan;
}

// The answers that hand out nothing, and the callbacks the walk adds.
inline int Nothings(const Plan& a_plan) {
  int count = 0;
  for (const Answer& answer : a_plan.answers) count += answer.eword != Word::kOwn;
  return count;
}
inline int Callbacks(const Plan& a_plan) {
  int count = 0;
  for (const Answer& answer : a_plan.answers) count += answer.blCallback;
  return count;
}

inline std::string Describe(const Plan& a_plan, const char* const* a_modelNames, size_t a_iAnswers) {
  std::string text = std::string(a_modelNames[a_plan.iModel]) + ", " + (a_plan.blAuto ? "auto" : "plain") +
                     " scan, " + std::to_string(a_plan.iSheets) + " sheet(s), getoutput answers:\n";
  for (size_t at = 0; at < a_plan.answers.size() && at < a_iAnswers; at++)
    text += "  " + std::to_string(at + 1) + ". " + WordName(a_plan.answers[at].eword) +
            (a_plan.answers[at].blCallback ? " + callback" : "") + "\n";
  if (a_iAnswers < a_plan.answers.size())
    text += "  (" + std::to_string(a_plan.answers.size() - a_iAnswers) + " more not reached)\n";
  return text;
}

// How the walk reaches the library and the device stand-in.
struct Runner {
  std::function<std::string(const std::string&)> driver;
  // The reply's status, "" when it does not parse.
  std::function<std::string(const std::string&)> status;
  std::function<std::string(const std::string&, const char*)> element;
  // The device's n-th getoutput from now answers the word (report and
  // callback when given); a null word forgets them all.
  std::function<void(int, const char*, const char*, const char*)> answerAt;
  // The device answers getoutput so until it receives a user input; null
  // forgets it.
  std::function<void(const char*, const char*)> answerUntilInput;
  std::function<void(int, const std::string&)> scanBatch;
  std::function<int(const char*)> commands;  // device tasks of the command so far
  std::function<std::set<std::string>(const std::string&)> madeImages;  // by folder
  std::function<bool(const std::string&, std::string*)> readsBack;     // tiffinfo
  std::function<bool(const std::string&)> makeFolder;
  std::string root;
  int iImagesPerSheet = 1;
};

struct Finding {
  bool blFound = false;
  std::string what;
  int iReached = 0;  // getoutput calls the device had when it broke
};

// A host task with a bound of a minute; a call that does not come back
// ends the process, whose thread is still inside the library.
inline std::string BoundedCall(const Runner& a_runner, const std::string& a_body, const std::string& a_what,
                               const std::function<void(const std::string&)>& a_onHang) {
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    std::string reply;
  };
  auto state = std::make_shared<State>();
  std::thread thread([a_runner, a_body, state] {
    const std::string text = a_runner.driver(a_body);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->reply = text;
    state->answered = true;
    state->done.notify_all();
  });
  std::unique_lock<std::mutex> lock(state->mutex);
  if (!state->done.wait_for(lock, std::chrono::seconds(60), [&] { return state->answered; })) {
    a_onHang("rule 1: no answer within 60 s to " + a_what);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(1);
  }
  lock.unlock();
  thread.join();
  return state->reply;
}

inline bool AsksAgain(const std::string& a_word) {
  return a_word == "noimageready" || a_word == "endofsheet" || a_word == "lampswarming" ||
         a_word == "useraction" || a_word == "busy";
}

// What one scan showed the host.
struct Scanned {
  std::vector<std::string> names;
  std::string final;
  int iAsks = 0;        // device getoutputs during the scan
  int iInputs = 0;      // user inputs the device received during it
  long long llWaits = 0;  // shortest bounded waits elapsed
};

// One scan of the batch polled to its end; the rules 1 and 2 after every
// poll.  a_pplan: the walk's answers, or none for a clean scan.
inline Finding Scan(const Runner& a_runner, const Plan* a_pplan, int a_iSheets, bool a_blAuto, const std::string& a_name,
                    Scanned* a_pscanned, const std::function<void(const Finding&)>& a_onHang) {
  Finding finding;
  const std::string folder = a_runner.root + "/batch/" + a_name;
  if (!a_runner.makeFolder(folder)) return {true, "cannot make " + folder, 0};
  a_runner.driver(std::string("<set><id>autoscan</id><valuecurrent>") + (a_blAuto ? "true" : "false") +
                  "</valuecurrent></set>");
  a_runner.scanBatch(a_iSheets, folder);
  if (a_pplan) {
    bool asks = false;
    for (size_t at = 0; at < a_pplan->answers.size(); at++) {
      const Answer& answer = a_pplan->answers[at];
      const char* callback = answer.blCallback ? "imageavailable" : nullptr;
      switch (answer.eword) {
        case Word::kOwn:
          break;
        case Word::kUserAction:
          a_runner.answerAt((int)at + 1, "useraction", nullptr, callback);
          break;
        case Word::kUserActionNoImage:
          asks = true;  // from here until the user input, below
          break;
        case Word::kEndOfSheet:
          a_runner.answerAt((int)at + 1, "endofsheet", nullptr, callback);
          break;
        case Word::kNoImageReady:
          a_runner.answerAt((int)at + 1, "noimageready", nullptr, callback);
          break;
      }
    }
    // The answers before the question are set one by one above, ahead of
    // this one.
    if (asks) a_runner.answerUntilInput("useraction", kUserActionReport);
  }
  const int asksBefore = a_runner.commands("getoutput");
  const int inputsBefore = a_runner.commands("userinput");
  const auto started = std::chrono::steady_clock::now();
  const std::string begin = a_runner.driver("<scanbegin/>");
  if (a_runner.status(begin) != "success") return {true, "the scan did not begin: " + begin.substr(0, 400), 0};
  const size_t expected = (size_t)(a_iSheets * a_runner.iImagesPerSheet);
  const auto deadline = started + std::chrono::seconds(120);
  int polls = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // A poll that never answers is reported with the asks the device had.
    const std::string reply =
        BoundedCall(a_runner, "<getoutput/>", "getoutput #" + std::to_string(++polls),
                    [&](const std::string& a_what) { a_onHang({true, a_what, a_runner.commands("getoutput") - asksBefore}); });
    const std::string status = a_runner.status(reply);
    finding.iReached = a_runner.commands("getoutput") - asksBefore;
    if (status.empty()) {
      finding.blFound = true;
      finding.what = "rule 1: getoutput #" + std::to_string(polls) + " does not parse: " + reply.substr(0, 400);
      return finding;
    }
    if (status == "success") {
      a_pscanned->names.push_back(a_runner.element(reply, "imagefilename"));
      a_runner.driver("<imageend><imagefilename>" + a_pscanned->names.back() + "</imagefilename></imageend>");
      continue;
    }
    if (AsksAgain(status)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    a_pscanned->final = status;
    break;
  }
  a_pscanned->iAsks = a_runner.commands("getoutput") - asksBefore;
  a_pscanned->iInputs = a_runner.commands("userinput") - inputsBefore;
  a_pscanned->llWaits = (std::chrono::steady_clock::now() - started) / std::chrono::milliseconds(100);
  if (a_pscanned->final.empty()) {
    finding.blFound = true;
    finding.what = "rule 3: the scan did not end within 120 s: " + std::to_string(polls) + " polls, " +
                   std::to_string(a_pscanned->names.size()) + " images";
    return finding;
  }
  if (a_pscanned->names.size() < expected) {
    finding.blFound = true;
    finding.what = "rule 2: the scan answered " + a_pscanned->final + " after " +
                   std::to_string(a_pscanned->names.size()) + " of the batch's " + std::to_string(expected) +
                   " images";
    return finding;
  }
  if (a_pscanned->final != "endofoutput") {
    finding.blFound = true;
    finding.what = "rule 3: the scan ended " + a_pscanned->final + ", not endofoutput";
    return finding;
  }
  std::multiset<std::string> named(a_pscanned->names.begin(), a_pscanned->names.end());
  for (const std::string& file : a_runner.madeImages(folder))
    if (named.count(file) != 1) {
      finding.blFound = true;
      finding.what = "rule 3: an image the library made was named " + std::to_string(named.count(file)) +
                     " times to the host: " + file;
      return finding;
    }
  if (a_pscanned->names.size() != expected) {
    finding.blFound = true;
    finding.what = "rule 3: " + std::to_string(a_pscanned->names.size()) + " images named for the batch's " +
                   std::to_string(expected);
    return finding;
  }
  for (const std::string& file : a_pscanned->names) {
    std::string info;
    if (!a_runner.readsBack(file, &info)) {
      finding.blFound = true;
      finding.what = "rule 3: " + file + " does not read back: " + info.substr(0, 400);
      return finding;
    }
  }
  return finding;
}

// The walk in a session of its own: a clean scan of the batch for the
// asks it takes, the walk's scan, the next scan.  The session has begun.
inline Finding Walk(const Runner& a_runner, const Plan& a_plan, const std::function<void(const Finding&)>& a_onHang) {
  Scanned clean;
  Finding finding = Scan(a_runner, nullptr, a_plan.iSheets, a_plan.blAuto, "clean", &clean, a_onHang);
  if (finding.blFound) {
    finding.what = "the clean scan: " + finding.what;
    finding.iReached = 0;
    return finding;
  }
  a_runner.driver("<scanend/>");
  Scanned walked;
  finding = Scan(a_runner, &a_plan, a_plan.iSheets, a_plan.blAuto, "walk", &walked, a_onHang);
  a_runner.answerAt(0, nullptr, nullptr, nullptr);
  a_runner.answerUntilInput(nullptr, nullptr);
  if (finding.blFound) return finding;
  const long long bound =
      clean.iAsks + Nothings(a_plan) + Callbacks(a_plan) + walked.iInputs + walked.llWaits + 3;
  if (walked.iAsks > bound) {
    finding.blFound = true;
    finding.what = "rule 4: the device was asked " + std::to_string(walked.iAsks) + " times, more than " +
                   std::to_string(bound) + " = " + std::to_string(clean.iAsks) + " (clean scan) + " +
                   std::to_string(Nothings(a_plan)) + " (answers handing out nothing) + " +
                   std::to_string(Callbacks(a_plan)) + " (callbacks) + " + std::to_string(walked.iInputs) +
                   " (user inputs) + " + std::to_string(walked.llWaits) + " (100 ms elapsed) + 3";
    return finding;
  }
  const std::string end = a_runner.driver("<scanend/>");
  if (a_runner.status(end) != "success") return {true, "the walk's scanend: " + end.substr(0, 400), finding.iReached};
  Scanned next;
  const int reached = finding.iReached;
  finding = Scan(a_runner, nullptr, 2, false, "next", &next, a_onHang);
  if (finding.blFound) finding.what = "rule 5: the next scan: " + finding.what;
  finding.iReached = reached;
  a_runner.driver("<scanend/>");
  return finding;
}

inline std::string Account(const std::string& a_origin, const Plan& a_plan, const char* const* a_modelNames,
                           const Finding& a_finding) {
  return a_origin + ": " + a_finding.what + "\nthe failing prefix of the walk (" +
         std::to_string(a_finding.iReached) + " getoutput calls reached):\n" +
         Describe(a_plan, a_modelNames, (size_t)a_finding.iReached);
}

}  // namespace wordwalk

#endif
