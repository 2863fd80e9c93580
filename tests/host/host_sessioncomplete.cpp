// The end of a session begin, through the exported entry points alone: a
// begin whose device refused a callback the session needs is refused with
// the device's word and retried into a session that scans; a begin the
// device answered before its open completed holds the device lock only
// until the host ends the session or closes the interface, and the next
// begin opens.  The library is loaded with dlopen from a private
// installation laid out as "make demo" lays it out; the device-manager
// stand-in is the copy the driver loads, steered through its own exports
// and asked whether its lock is held.  Every reply is read back by xmllint
// and every image by tiffinfo.  The platform services start once per
// process, so each road runs in a child process of its own.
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


class Host : public hostroad::ModelHost {
 public:
  Host(const std::string& a_root, const Model& a_model) : hostroad::ModelHost(a_root, a_model) {}

  bool Locked() { return Device().pfnLocked() != 0; }

  // A session that opens with the device's inquiry, scans two fed sheets
  // into their images and ends.
  void ScanInANewSession(const std::string& a_name) {
    const std::string begin = Driver(hostroad::kSessionBegin);
    ASSERT_EQ("success", Status(begin)) << begin;
    EXPECT_NE("", Element(begin, "reportinquiry")) << begin;
    EXPECT_FALSE(Locked()) << "the lock taken for the begin stays held";
    ASSERT_NO_FATAL_FAILURE(SetSides());
    ASSERT_NO_FATAL_FAILURE(StartScan(2, a_name));
    const int images = TakeTiffImages();
    EXPECT_EQ(2 * GetModel().iImagesPerSheet, images) << "images of two sheets, " << GetModel().szSides;
    EXPECT_EQ("success", Status(Driver("<scanend/>")));
    EXPECT_EQ("success", Status(Driver("<sessionend/>")));
  }
};

void RunInChild(const Model& a_model, const std::function<void(Host&)>& a_road) {
  hostroad::RunOpened<Host>(a_model, [&](Host& a_host) {
    ASSERT_NE(nullptr, a_host.Device().pfnLocked) << "the stand-in cannot tell whether its lock is held";
    a_road(a_host);
  });
}

// A name the device answers for: a callback, or the command of a step.
struct Name {
  const char* sz;
};

void PrintTo(const Name& a_name, std::ostream* a_pstream) { *a_pstream << a_name.sz; }

// The test's name for the model and the name.
std::string TestName(const ::testing::TestParamInfo<std::tuple<Model, Name>>& a_info) {
  std::string name = std::string(std::get<0>(a_info.param).szName) + "_" + std::get<1>(a_info.param).sz;
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// The callbacks a session registers, in the order the begin registers
// them: the device's connection and plug-and-play changes, then images and
// operator-panel buttons.
const Name kCallbacks[] = {{"connectionchange"}, {"pnpchange"}, {"imageavailable"}, {"buttonevent"}};
const char* const kRefusalWords[] = {"busy", "fail"};

class HostRefusedCallback : public ::testing::TestWithParam<std::tuple<Model, Name>> {};

// A begin whose device refused one of the session's callbacks opens no
// session: it is answered with the device's word, without the device's
// inquiry, and lets the lock taken for it go; a scan is refused by the
// state.  Once the device registers it again, the host's retry opens a
// session that scans.  One process for each model and callback, both words
// in turn.
TEST_P(HostRefusedCallback, ABeginWhoseCallbackTheDeviceRefusedIsRefusedAndRetried) {
  const std::string callback = std::get<1>(GetParam()).sz;
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    for (const char* word : kRefusalWords) {
      SCOPED_TRACE(word);
      host.Device().pfnAnswer(nullptr, nullptr);
      host.Device().pfnAnswer(("registercallback/" + callback).c_str(), word);
      const size_t asked = host.DeviceTasks("registercallback");
      const std::string begin = host.Driver(hostroad::kSessionBegin);
      EXPECT_EQ(word, Status(begin)) << begin;
      EXPECT_EQ("", Element(begin, "reportinquiry")) << begin;
      EXPECT_LT(asked, host.DeviceTasks("registercallback"));
      EXPECT_FALSE(host.Device().pfnRegistered(callback.c_str())) << "the device registered what it refused";
      EXPECT_FALSE(host.Locked()) << "the device resource stays locked after a refused begin";
      const std::string scan = host.Driver("<scanbegin/>");
      EXPECT_EQ("invalidstate", Status(scan)) << scan;
    }
    EXPECT_EQ(0u, host.DeviceTasks("scanbegin")) << "a scan began without a session";
    host.Device().pfnAnswer(nullptr, nullptr);
    host.ScanInANewSession("retried");
    EXPECT_TRUE(host.Device().pfnRegistered(callback.c_str()));
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
  });
}

INSTANTIATE_TEST_SUITE_P(EachCallback, HostRefusedCallback,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kCallbacks)), TestName);

// Each step of a begin at which the device can answer that the open
// completes later: its own session, its inquiry, the first registration
// and the image callback's.
const Name kNotCompletePoints[] = {
    {"sessionbegin"}, {"querysupport"}, {"registercallback"}, {"registercallback/imageavailable"}};

class HostOpenCompletedLater : public ::testing::TestWithParam<std::tuple<Model, Name>> {};

// A begin the device answered before its open completed is answered
// success and holds the device lock for the completion; no completion
// comes, so the host's end of the session lets the lock go, once, and the
// next begin opens a session that scans.  The same begin ended by the
// interface close lets the lock go too.
TEST_P(HostOpenCompletedLater, TheHostsEndLetsGoOfWhatAnUncompletedOpenHolds) {
  const std::string point = std::get<1>(GetParam()).sz;
  RunInChild(std::get<0>(GetParam()), [&](Host& host) {
    host.Device().pfnAnswer(point.c_str(), "notcomplete");
    const std::string begin = host.Driver(hostroad::kSessionBegin);
    EXPECT_EQ("success", Status(begin)) << begin;
    EXPECT_TRUE(host.Locked()) << "the begin let go of the lock its completion needs";
    host.Device().pfnAnswer(nullptr, nullptr);
    const size_t unlocks = host.DeviceTasks("resourceunlock");
    EXPECT_EQ("success", Status(host.Driver("<sessionend/>")));
    EXPECT_FALSE(host.Locked()) << "the lock outlives the session";
    const size_t released = host.DeviceTasks("resourceunlock");
    EXPECT_LT(unlocks, released);
    EXPECT_EQ("success", Status(host.Driver("<sessionend/>")));
    EXPECT_EQ(released, host.DeviceTasks("resourceunlock")) << "a second end released the lock again";
    host.ScanInANewSession("after the end");

    host.Device().pfnAnswer(point.c_str(), "notcomplete");
    const std::string again = host.Driver(hostroad::kSessionBegin);
    EXPECT_EQ("success", Status(again)) << again;
    EXPECT_TRUE(host.Locked());
    host.Device().pfnAnswer(nullptr, nullptr);
    EXPECT_EQ("success", Status(host.Driver("<interfaceclose/>")));
    EXPECT_FALSE(host.Locked()) << "the lock outlives the interface";
  });
}

INSTANTIATE_TEST_SUITE_P(EachStep, HostOpenCompletedLater,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kNotCompletePoints)),
                         TestName);

}  // namespace
