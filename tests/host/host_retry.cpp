// What a host does next, through the exported entry points alone: it
// retries a session begin the device refused, sends an open to a driver
// already open, sends a task of two commands, sends a setmany where the
// state admits no set.  The library is loaded with dlopen from a private
// installation laid out as "make demo" lays it out (the library in the
// model's folder, the device-manager and image-processing stand-ins in its
// "lib", the override file moving every tree into a temporary folder); the
// device-manager stand-in is the copy the driver loads, steered through its
// own exports.  Every reply is read back by xmllint and every image by
// tiffinfo.  The platform services start once per process, so each road
// runs in a child process of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;

using Model = hostroad::ScanModel;
const auto& kModels = hostroad::kScanModels;

// The library installed for one model and loaded as a host loads it, in
// the child process that runs the road; the host steers the device-manager
// stand-in the driver loads through the stand-in's own exports.
class Host : public hostroad::ModelHost {
 public:
  Host(const std::string& a_root, const Model& a_model) : hostroad::ModelHost(a_root, a_model) {}

  // A session on the model and the host's sides set for its scans.
  void BeginSession() {
    const std::string begin = Driver("<sessionbegin><language>en_usa</language></sessionbegin>");
    ASSERT_EQ("success", Status(begin)) << begin;
    ASSERT_NE("", Element(begin, "reportinquiry")) << begin;
    SetSides();
  }

  // A task the state refuses: answered invalidstate, and none of its
  // commands reaches the device; the device lock the driver takes around a
  // task, before the state is asked, is all the device sees of it.
  void ExpectRefused(const std::string& a_body) {
    const size_t before = Device().Tasks().size();
    const std::string reply = Driver(a_body);
    EXPECT_EQ("invalidstate", Status(reply)) << a_body << "\n" << reply;
    const std::vector<std::string> tasks = Device().Tasks();
    for (size_t at = before; at < tasks.size(); ++at)
      EXPECT_TRUE(tasks[at].find("<resourcelock>") != std::string::npos ||
                  tasks[at].find("<resourceunlock>") != std::string::npos)
          << "the refused task " << a_body << " reached the device:\n" << tasks[at];
  }

  // A scan of two fed sheets hands over every image, and ends.
  void ScanTwoSheets(const std::string& a_name) {
    ASSERT_NO_FATAL_FAILURE(StartScan(2, a_name));
    EXPECT_EQ(2 * GetModel().iImagesPerSheet, TakeTiffImages()) << "images of two sheets, " << GetModel().szSides;
    const std::string end = Driver("<scanend/>");
    EXPECT_EQ("success", Status(end)) << end;
  }
};

void RunInChild(const Model& a_model, const std::function<void(Host&)>& a_road) {
  hostroad::RunOpened(a_model, a_road);
}

class HostRetry : public ::testing::TestWithParam<Model> {};

// Each step of a session begin at which the device can answer busy or
// fail, in the order the begin asks: the lock, the device's own session,
// its versions, its inquiry, its callbacks, and the device-resident
// values read once the model is built (the duplex model's; the simplex
// model reads none there).  A begin the device refuses at a step is
// answered with the device's word; the values read last are not the
// session's condition, as a device that cannot give them leaves their
// defaults, so there the session opens.
struct RefusalPoint {
  const char* szCommand;
  bool blRefusesBegin;
};

const RefusalPoint kRefusalPoints[] = {{"resourcelock", true}, {"sessionbegin", true},     {"getversionuser", true},
                                       {"querysupport", true}, {"registercallback", true}, {"getconfig", false}};
const char* const kRefusalWords[] = {"busy", "fail"};

class HostRefusedBegin : public ::testing::TestWithParam<std::tuple<Model, RefusalPoint>> {};

// A session begin the device refuses, at whichever step, is answered with
// the device's word, as often as the host retries while the device still
// refuses; the device interface stays open meanwhile, so that once the
// device recovers the host's next session begin opens a session that
// scans.  One process for each model and step, both words in turn.
TEST_P(HostRefusedBegin, ASessionBeginTheDeviceRefusedIsRetriedIntoAWorkingSession) {
  const RefusalPoint& point = std::get<1>(GetParam());
  const std::string command = point.szCommand;
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    for (const char* word : kRefusalWords) {
      host.Device().pfnAnswer(nullptr, nullptr);
      host.Device().pfnAnswer(point.szCommand, word);
      for (int attempt = 1; attempt <= 2; attempt++) {
        SCOPED_TRACE(std::string(word) + ", attempt " + std::to_string(attempt));
        const size_t asked = host.DeviceTasks(command);
        const size_t locks = host.DeviceTasks("resourcelock"), unlocks = host.DeviceTasks("resourceunlock");
        const std::string begin = host.Driver("<sessionbegin><language>en_usa</language></sessionbegin>");
        if (!point.blRefusesBegin) {
          EXPECT_EQ("success", Status(begin)) << begin;
          EXPECT_NE("", Element(begin, "reportinquiry")) << begin;
          EXPECT_EQ("success", Status(host.Driver("<sessionend/>")));
          continue;
        }
        EXPECT_EQ(word, Status(begin)) << begin;
        EXPECT_EQ("", Element(begin, "reportinquiry")) << begin;
        EXPECT_LT(asked, host.DeviceTasks(command)) << "the device was not asked again";
        // The lock taken for the refused begin is let go, so the device's
        // other users are not kept out while the host waits to retry; a
        // refused lock was never taken.
        const size_t taken = command == "resourcelock" ? 0 : host.DeviceTasks("resourcelock") - locks;
        EXPECT_EQ(taken, host.DeviceTasks("resourceunlock") - unlocks)
            << "the device resource stays locked after a refused begin";
        // No session: a scan is refused by the state, never begun (while
        // the device refuses its lock, the lock every task takes first
        // answers for it).
        const std::string scan = host.Driver("<scanbegin/>");
        EXPECT_EQ(command == "resourcelock" ? word : "invalidstate", Status(scan)) << scan;
      }
    }
    EXPECT_EQ(0u, host.DeviceTasks("scanbegin")) << "a scan began without a session";
    EXPECT_EQ(0u, host.DeviceTasks("interfaceclose")) << "the device interface was closed under the host";
    host.Device().pfnAnswer(nullptr, nullptr);
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    host.ScanTwoSheets("retried");
    EXPECT_EQ("success", Status(host.Driver("<sessionend/>")));
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
    // The device's own session, which a begin refused after it was opened
    // leaves open for the retry, ends once, with the interface.
    EXPECT_EQ(1u, host.DeviceTasks("sessionend"));
  });
}

void PrintTo(const RefusalPoint& a_point, std::ostream* a_pstream) { *a_pstream << a_point.szCommand; }

INSTANTIATE_TEST_SUITE_P(EachStep, HostRefusedBegin,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kRefusalPoints)),
                         [](const ::testing::TestParamInfo<std::tuple<Model, RefusalPoint>>& a_info) {
                           return std::string(std::get<0>(a_info.param).szName) + "_" +
                                  std::get<1>(a_info.param).szCommand;
                         });

// An open sent to an open driver is refused by the state and leaves the
// driver as it was, with or without a session.
TEST_P(HostRetry, ASecondOpenIsRefusedAndTheDriverGoesOn) {
  RunInChild(GetParam(), [&](Host& host) {
    const std::string open = host.OpenTask();
    const std::string again = host.Driver(open);
    EXPECT_EQ("invalidstate", Status(again)) << again;
    EXPECT_EQ(1u, host.DeviceTasks("interfaceopen"));
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const std::string inSession = host.Driver(open);
    EXPECT_EQ("invalidstate", Status(inSession)) << inSession;
    EXPECT_EQ("success", Status(host.Driver("<get><id>contrast</id></get>")));
    host.ScanTwoSheets("after a second open");
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
  });
}

// A task runs all its commands, one after the other, so it runs only when
// each is admitted in the state the ones before it lead to: a repeated
// begin, or a command that the state a begin leads to refuses, reaches no
// handler and no device, while a task that follows the table runs and
// leaves the state where the next scan is admitted.
TEST_P(HostRetry, ATaskRunsOnlyWhenEachCommandIsAdmittedWhereTheOnesBeforeItLead) {
  RunInChild(GetParam(), [&](Host& host) {
    host.ExpectRefused("<sessionbegin/><sessionbegin/>");
    EXPECT_EQ(0u, host.DeviceTasks("sessionbegin")) << "the device began a session";
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const size_t begun = host.DeviceTasks("sessionbegin");
    const std::string contrast = Element(host.Driver("<get><id>contrast</id></get>"), "valuecurrent");
    ASSERT_NE("", contrast);
    for (const char* body : {"<sessionbegin/><get><id>contrast</id></get>", "<calibratebegin/><diagnosticbegin/>",
                             "<scanbegin/><set><id>contrast</id><valuecurrent>31</valuecurrent></set>"})
      host.ExpectRefused(body);
    EXPECT_EQ(begun, host.DeviceTasks("sessionbegin"));
    EXPECT_EQ(contrast, Element(host.Driver("<get><id>contrast</id></get>"), "valuecurrent"));
    const std::string gets = host.Driver("<get><id>contrast</id></get><get><id>inputdocument</id></get>");
    EXPECT_EQ("success", Status(gets)) << gets;
    EXPECT_EQ("success", Status(host.Driver("<setmany><set><id>contrast</id><valuecurrent>10</valuecurrent></set>"
                                            "</setmany>")));
    // The set after the end of a scan is admitted where the end leads.
    ASSERT_NO_FATAL_FAILURE(host.StartScan(2, "ended with a set"));
    EXPECT_LT(0, host.TakeTiffImages());
    const std::string endAndSet =
        host.Driver("<scanend/><set><id>contrast</id><valuecurrent>12</valuecurrent></set>");
    EXPECT_EQ("success", Status(endAndSet)) << endAndSet;
    EXPECT_EQ("12", Element(host.Driver("<get><id>contrast</id></get>"), "valuecurrent"));
    host.ScanTwoSheets("after the refusals");
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
  });
}

// A setmany where the state admits no set is refused and changes nothing:
// the values an earlier setmany remembered are not put back over a later
// set, neither during the scan nor after it.
TEST_P(HostRetry, ASetmanyRefusedByTheStateChangesNothing) {
  RunInChild(GetParam(), [&](Host& host) {
    ASSERT_NO_FATAL_FAILURE(host.BeginSession());
    const std::string many =
        host.Driver("<setmany><set><id>contrast</id><valuecurrent>10</valuecurrent></set></setmany>");
    ASSERT_EQ("success", Status(many)) << many;
    ASSERT_EQ("success", Status(host.Driver("<set><id>contrast</id><valuecurrent>20</valuecurrent></set>")));
    const std::string cropping = Element(host.Driver("<get><id>imagecroppingmode</id></get>"), "valuecurrent");
    ASSERT_NE("", cropping);
    ASSERT_NO_FATAL_FAILURE(host.StartScan(2, "during the scan"));
    const std::string refused =
        host.Driver("<setmany><set><id>imagecroppingmode</id><valuecurrent>fixed</valuecurrent></set></setmany>");
    EXPECT_EQ("invalidstate", Status(refused)) << refused;
    EXPECT_EQ("20", Element(host.Driver("<get><id>contrast</id></get>"), "valuecurrent"));
    EXPECT_EQ(cropping, Element(host.Driver("<get><id>imagecroppingmode</id></get>"), "valuecurrent"));
    host.TakeTiffImages();
    EXPECT_EQ("success", Status(host.Driver("<scanend/>")));
    EXPECT_EQ("20", Element(host.Driver("<get><id>contrast</id></get>"), "valuecurrent"));
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(Models, HostRetry, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
