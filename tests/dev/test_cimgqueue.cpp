// The image queue: slots and growing buffers, the full queue, the depth
// test, the end-of-sheet question, copying, and the driver assistant with
// a push from inside its offer, also between two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dev/dev_cimgqueue.h"
#include "drv/drv_cdrvassistant.h"
#include "tests/support/platform_test.h"

namespace {

// What the assistant double does with an offer; unset, it takes nothing.
std::function<int(CDrvAssistantAction*)> g_offer;

}  // namespace

// The test's own assistant in place of the library's, which takes nothing.
int CDrvAssistant::Action(EDRVASSISTANTACTION a_edrvassistantaction, CDrvAssistantAction* a_pdrvassistantaction) {
  // Offers other than a user action are turned down, and so are all offers while g_offer is unset,
  // since calling an empty std::function throws. The definition has to stand outside the unnamed
  // namespace because it defines a member of a class declared elsewhere.
  if (a_edrvassistantaction != DRV_ASSISTANTACTION_USERACTION || !g_offer) return 0;
  return g_offer(a_pdrvassistantaction);
}

namespace {

// The image number appears in the id and in the file name, so that each report is distinct and a
// popped text can be compared with the one pushed.
std::string Report(int a_iImage, const char* a_szEndOfSheet = "false", const char* a_szCamera = "front") {
  return "<reportimage><cameratype>" + std::string(a_szCamera) + "</cameratype><windowid>1</windowid><imageid>" +
         std::to_string(a_iImage) + "</imageid><endofsheet>" + a_szEndOfSheet +
         "</endofsheet><imagefilename>img" + std::to_string(a_iImage) + ".tif</imagefilename></reportimage>";
}

class ImgQueue : public testsupport::PlatformTest {
 protected:
  ImgQueue() : PlatformTest({"imgqueue", "imgqueue.log", 1, nullptr, true, false}) {}
  void TearDown() override {
    // The functions the tests put here capture their local variables by reference, so none may
    // outlive its test.
    g_offer = nullptr;
    PlatformTest::TearDown();
  }
  // The image number is passed as the first and the third count, and 1 as the other two. Tests
  // read the first one back to see which image they got.
  static EDEVSTS PushImage(CImgQueue* a_pqueue, int a_iImage, const std::string& a_report) {
    return a_pqueue->Push(DEV_STS_SUCCESS, a_report.c_str(), "", a_iImage, 1, a_iImage, 1, false, false);
  }
  // A status entry has no texts and its counts are zero. The flag asks the queue to drop a second
  // end of output.
  static EDEVSTS PushStatus(CImgQueue* a_pqueue, EDEVSTS a_edevsts, bool a_blDuplicateEnd = false) {
    return a_pqueue->Push(a_edevsts, nullptr, nullptr, 0, 0, 0, 0, a_blDuplicateEnd, false);
  }
  // The buffer is static, so only one thread at a time may call this; in the test with two threads
  // that is the popper alone. At 8192 bytes it holds the longest report used here, 7000
  // characters.
  static EDEVSTS PopText(CImgQueue* a_pqueue, std::string* a_ptext, int* a_piImage = nullptr) {
    static char text[8192];
    EDEVSTS edevsts = a_pqueue->Pop(text, sizeof text, a_piImage, nullptr, nullptr, nullptr, nullptr, 0, false);
    *a_ptext = text;
    return edevsts;
  }
};

TEST_F(ImgQueue, ALongReportGrowsItsSlotsBufferForGood) {
  CImgQueue queue(96, nullptr);
  ASSERT_EQ(96, queue.GetSlotCount());
  EXPECT_EQ(4096, queue.GetSize1(0));
  // 5000 characters do not fit the 4096 bytes a slot starts with. The buffer grows to 6024, which
  // is the length plus 1024.
  std::string report(5000, 'r');
  ASSERT_EQ(DEV_STS_SUCCESS, PushImage(&queue, 1, report));
  EXPECT_EQ(6024, queue.GetSize1(0));

  std::string popped;
  int image = 0;
  EXPECT_EQ(DEV_STS_SUCCESS, PopText(&queue, &popped, &image));
  EXPECT_EQ(report, popped);
  EXPECT_EQ(1, image);
  // Neither taking the entry nor resetting the queue gives the larger buffer back; the reset only
  // removes the entries.
  EXPECT_EQ(6024, queue.GetSize1(0));
  ASSERT_EQ(DEV_STS_SUCCESS, PushImage(&queue, 2, Report(2)));
  queue.ResetAll();
  EXPECT_EQ(6024, queue.GetSize1(0));
  EXPECT_EQ(DEV_STS_NOIMAGEAVAILABLE, PopText(&queue, &popped));
  EXPECT_EQ(DEV_STS_NOIMAGEAVAILABLE, queue.PeekAtEdevsts());
}

TEST_F(ImgQueue, TheEntryPastTheLastSlotIsRefusedAndTheOthersStayInOrder) {
  CImgQueue queue(96, nullptr);
  // All 96 slots can be used, with none held back to tell a full queue from an empty one.
  for (int i = 1; i <= 96; i++) ASSERT_EQ(DEV_STS_SUCCESS, PushImage(&queue, i, Report(i))) << i;
  EXPECT_EQ(DEV_STS_LOWMEMORY, PushImage(&queue, 97, Report(97)));
  EXPECT_TRUE(Logged("imgqueue: is full..."));
  // The refused entry must not have overwritten the oldest one or moved the head, so the images
  // come out from 1 to 96 unchanged.
  for (int i = 1; i <= 96; i++) {
    std::string text;
    int image = 0;
    ASSERT_EQ(DEV_STS_SUCCESS, PopText(&queue, &text, &image));
    EXPECT_EQ(i, image);
    EXPECT_EQ(Report(i), text);
  }
  EXPECT_EQ(DEV_STS_NOIMAGEAVAILABLE, queue.PeekAtEdevsts());
}

TEST_F(ImgQueue, UserInputIsCutToTheBufferNeverGrown) {
  CImgQueue queue(8, nullptr);
  std::string input(5000, 'u');
  // Of the 5000 characters 4095 are kept, which together with the terminator fill the 4096 bytes
  // exactly.
  ASSERT_EQ(DEV_STS_SUCCESS, queue.Push(DEV_STS_USERINPUT, input.c_str(), "second", 3, 3, 3, 3, false, false));
  EXPECT_EQ(4096, queue.GetSize1(0));
  std::string text;
  char second[64] = "unchanged";
  // The counts start at -1 and the second text is not empty, so the zeros and the empty text
  // afterwards must have been written by Pop. A user input entry keeps only its first text,
  // although 3 and a second text were pushed.
  int counts[4] = {-1, -1, -1, -1};
  char first[8192];
  EXPECT_EQ(DEV_STS_USERINPUT,
            queue.Pop(first, sizeof first, &counts[0], &counts[1], &counts[2], &counts[3], second, sizeof second, false));
  EXPECT_EQ(std::string(4095, 'u'), first);
  EXPECT_STREQ("", second);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), std::vector<int>(counts, counts + 4));
}

TEST_F(ImgQueue, EndOfSheetMarkersNeverFillTheQueue) {
  // Only images count towards the depth: five images and three markers make eight entries, yet
  // they are below a depth of 6. Nine markers alone do not reach a depth of 1. With a depth of 0
  // even an empty queue is full.
  struct Case {
    int iImages;
    int iMarkers;
    unsigned int u32Depth;
    bool blFull;
  } cases[] = {{5, 3, 6, false}, {6, 0, 6, true}, {6, 4, 6, true}, {0, 9, 1, false}, {0, 0, 0, true}};
  for (const Case& c : cases) {
    CImgQueue queue(96, nullptr);
    for (int i = 0; i < c.iImages; i++) PushImage(&queue, i, Report(i));
    for (int i = 0; i < c.iMarkers; i++) PushStatus(&queue, DEV_STS_ENDOFSHEET);
    EXPECT_EQ(c.blFull, queue.IsFull(c.u32Depth)) << c.iImages << " " << c.iMarkers << " " << c.u32Depth;
  }
}

// A caller that passes over some statuses asks whether anything else
// waits, wherever it stands in the queue, and takes nothing by asking.
TEST_F(ImgQueue, HoldsOtherThanLooksPastThePassedStatusesAndTakesNothing) {
  const EDEVSTS passed[] = {DEV_STS_ENDOFOUTPUT, DEV_STS_BLANKIMAGE, DEV_STS_ENDOFSHEET};
  CImgQueue queue(8, nullptr);
  EXPECT_FALSE(queue.HoldsOtherThan(passed, 3)) << "an empty queue";
  PushStatus(&queue, DEV_STS_BLANKIMAGE);
  PushStatus(&queue, DEV_STS_ENDOFSHEET);
  EXPECT_FALSE(queue.HoldsOtherThan(passed, 3));
  // A count of 2 leaves the end of sheet out of the list, so the second entry now counts as
  // something else.
  EXPECT_TRUE(queue.HoldsOtherThan(passed, 2)) << "an end of sheet not passed over";
  PushImage(&queue, 1, Report(1));
  EXPECT_TRUE(queue.HoldsOtherThan(passed, 3)) << "an image behind the passed entries";
  EXPECT_EQ(DEV_STS_BLANKIMAGE, queue.PeekAtEdevsts()) << "the question took an entry";
}

TEST_F(ImgQueue, ASecondEndOfOutputIsDroppedOnlyWhenAsked) {
  CImgQueue queue(8, nullptr);
  // The first end of output is queued even with the flag set, as none is waiting yet. The second
  // is dropped but still reported as a success, so the caller cannot tell the two apart by the
  // result.
  EXPECT_EQ(DEV_STS_SUCCESS, PushStatus(&queue, DEV_STS_ENDOFOUTPUT, true));
  EXPECT_EQ(DEV_STS_SUCCESS, PushStatus(&queue, DEV_STS_ENDOFOUTPUT, true));
  EXPECT_TRUE(Logged("imgqueue: discarding extra DEV_STS_ZIBENDOUTPUT..."));
  EXPECT_EQ(DEV_STS_SUCCESS, PushStatus(&queue, DEV_STS_ENDOFOUTPUT, false));
  std::string text;
  // Two entries come out for three pushes: the first, and the one pushed without the flag.
  EXPECT_EQ(DEV_STS_ENDOFOUTPUT, PopText(&queue, &text));
  EXPECT_EQ(DEV_STS_ENDOFOUTPUT, PopText(&queue, &text));
  EXPECT_EQ(DEV_STS_NOIMAGEAVAILABLE, PopText(&queue, &text));
}

TEST_F(ImgQueue, EndOfSheetQuestionFollowsWhatComesAfterTheHead) {
  enum Next { kNothing, kMarker, kEndOfJob, kImage, kOtherStatus };
  // The answer is 1 when an end of sheet or end of job follows the image at the head, 0 when
  // another image follows, and -1 when nothing or another status follows. It is 0 at once if the
  // image's own report says it ends the sheet. Skipping the feeder rules out the front image, and
  // a flatbed image counts only when the flatbed is to be checked.
  struct Case {
    const char* szCamera;
    const char* szEndOfSheet;
    Next next;
    bool blSkipFeeder;
    bool blCheckFlatbed;
    int iAnswer;
  } cases[] = {
      {"front", "false", kMarker, false, false, 1},   {"front", "false", kEndOfJob, false, false, 1},
      {"front", "false", kImage, false, false, 0},    {"front", "false", kNothing, false, false, -1},
      {"front", "false", kOtherStatus, false, false, -1}, {"front", "true", kMarker, false, false, 0},
      {"front", "false", kMarker, true, false, 0},    {"flatbed", "false", kMarker, false, false, 0},
      {"flatbed", "false", kMarker, true, true, 1},
  };
  for (const Case& c : cases) {
    CImgQueue queue(8, nullptr);
    PushImage(&queue, 1, Report(1, c.szEndOfSheet, c.szCamera));
    if (c.next == kMarker) PushStatus(&queue, DEV_STS_ENDOFSHEET);
    if (c.next == kEndOfJob) PushStatus(&queue, DEV_STS_ENDOFJOB);
    if (c.next == kImage) PushImage(&queue, 2, Report(2));
    if (c.next == kOtherStatus) PushStatus(&queue, DEV_STS_PAPERJAM);
    EXPECT_EQ(c.iAnswer, queue.CheckEndOfSheetStatus(c.blSkipFeeder, c.blCheckFlatbed))
        << c.szCamera << " " << c.szEndOfSheet << " " << c.next;
  }
  CImgQueue empty(8, nullptr);
  EXPECT_EQ(0, empty.CheckEndOfSheetStatus(false, true));
  CImgQueue unterminated(8, nullptr);
  // The 80 spaces put the end tag 85 characters behind the start of the value, beyond the 63 that
  // are read. The answer is then 0, although the marker behind the image would otherwise make it
  // 1.
  std::string cut = "<reportimage><endofsheet>false" + std::string(80, ' ') + "</endofsheet></reportimage>";
  PushImage(&unterminated, 1, cut);
  PushStatus(&unterminated, DEV_STS_ENDOFSHEET);
  EXPECT_EQ(0, unterminated.CheckEndOfSheetStatus(false, false)) << "the end tag lies past 63 characters";
}

TEST_F(ImgQueue, CopyTakesTheEntriesInOrderAndGrowsTheBuffers) {
  CImgQueue source(8, nullptr), copy(8, nullptr);
  // A null source and the queue itself are both refused with a message, and the queue stays usable
  // for the real copy below.
  copy.Copy(nullptr);
  copy.Copy(&copy);
  EXPECT_TRUE(Logged("imgqueue: null argument..."));
  EXPECT_TRUE(Logged("imgqueue: copying to ourselves..."));
  std::string longReport(7000, 'l');
  // This entry is in the target before the copy and must be gone afterwards: the first image
  // popped from it is 2, not 9.
  PushImage(&copy, 9, Report(9));
  PushImage(&source, 1, Report(1));
  std::string discarded;
  PopText(&source, &discarded);  // slot 0 is free again, so the next entry lands in slot 1
  PushImage(&source, 2, longReport);
  PushImage(&source, 3, Report(3));
  copy.Copy(&source);
  // The report of 7000 characters had grown its slot in the source to 7000 + 1024 bytes, and the
  // target's slot has to match to hold it.
  EXPECT_EQ(8024, copy.GetSize1(0)) << "the first entry copied lands in slot 0 with the source's buffer size";
  std::string text;
  int image = 0;
  EXPECT_EQ(DEV_STS_SUCCESS, PopText(&copy, &text, &image));
  EXPECT_EQ(2, image);
  EXPECT_EQ(longReport, text);
  EXPECT_EQ(DEV_STS_SUCCESS, PopText(&copy, &text, &image));
  EXPECT_EQ(3, image);
  EXPECT_EQ(DEV_STS_NOIMAGEAVAILABLE, PopText(&copy, &text));
  EXPECT_EQ(DEV_STS_SUCCESS, PopText(&source, &text)) << "the source keeps its entries";
}

TEST_F(ImgQueue, DumpNamesWindowImageAndFileOfEachEntry) {
  CImgQueue queue(8, nullptr);
  PushImage(&queue, 7, Report(7));
  // The window, the image number and the file name in the log are the ones Report(7) was built
  // with.
  queue.Dump(IMGQ_DUMP_ALL);
  EXPECT_TRUE(Logged("wi=1 ii=7"));
  EXPECT_TRUE(Logged("if=img7.tif"));
}

TEST_F(ImgQueue, AnEntryTheAssistantTakesIsNotQueued) {
  CDrvAssistant assistant(nullptr, nullptr);
  CImgQueue queue(96, &assistant);
  std::vector<std::string> offered;
  // Only the first offer is taken; the ones after it are turned down, so their entries go into the
  // queue as usual.
  g_offer = [&](CDrvAssistantAction* a_paction) {
    EXPECT_EQ((unsigned)DRV_ASSISTANTACTION_USERACTION, a_paction->u32Action);
    offered.push_back(a_paction->szReport ? a_paction->szReport : "(null)");
    EXPECT_EQ(nullptr, a_paction->szSecond) << "an empty second text is still a copy; a null one is null";
    return offered.size() == 1 ? DRV_ASSISTANT_TAKEN : 0;
  };
  // The push succeeds although nothing is queued, because the assistant has dealt with the entry.
  EXPECT_EQ(DEV_STS_SUCCESS, queue.Push(DEV_STS_USERACTION, "<request/>", nullptr, 0, 0, 0, 0, false, false));
  EXPECT_TRUE(Logged("imgqueue: was processed driver assistant"));
  EXPECT_EQ(DEV_STS_NOIMAGEAVAILABLE, queue.PeekAtEdevsts());
  EXPECT_EQ(DEV_STS_SUCCESS, queue.Push(DEV_STS_SUCCESS, "<image/>", nullptr, 1, 1, 1, 1, false, false));
  EXPECT_TRUE(Logged("imgqueue: not for driver assistant"));
  EXPECT_EQ(DEV_STS_SUCCESS, queue.Push(DEV_STS_USERINPUT, "stop", nullptr, 0, 0, 0, 0, false, false));
  EXPECT_EQ((std::vector<std::string>{"<request/>", "<image/>"}), offered) << "user input is never offered";
  std::string text;
  EXPECT_EQ(DEV_STS_SUCCESS, PopText(&queue, &text));
  EXPECT_EQ(DEV_STS_USERINPUT, PopText(&queue, &text));
  EXPECT_EQ("stop", text);
}

TEST_F(ImgQueue, TheAssistantPushesFromInsideItsOffer) {
  CDrvAssistant assistant(nullptr, nullptr);
  CImgQueue queue(96, &assistant);
  // The inner push runs on the same thread while the outer one is still under way, so the queue's
  // lock must let its owner in again. Other statuses are turned down, so that the image pushed
  // later is queued.
  g_offer = [&](CDrvAssistantAction* a_paction) {
    if (a_paction->u32Status != DEV_STS_USERACTION) return 0;
    EXPECT_EQ(DEV_STS_SUCCESS, queue.Push(DEV_STS_USERINPUT, "continue", nullptr, 0, 0, 0, 0, false, false));
    return DRV_ASSISTANT_TAKEN;
  };
  EXPECT_EQ(DEV_STS_SUCCESS, queue.Push(DEV_STS_USERACTION, "<request/>", nullptr, 0, 0, 0, 0, false, false));
  // The log shows the nesting count of the inner push going up to 1 and back to 0.
  EXPECT_TRUE(Logged("imgqueue: thread push reference count incremented 1"));
  EXPECT_TRUE(Logged("imgqueue: thread push reference count decremented 0"));
  // The lock was released by the outer push: the queue is usable again.
  EXPECT_EQ(DEV_STS_SUCCESS, PushImage(&queue, 1, Report(1)));
  std::string text;
  // The request itself was taken and never queued. The input pushed during its offer therefore
  // comes out first, ahead of the image.
  EXPECT_EQ(DEV_STS_USERINPUT, PopText(&queue, &text));
  EXPECT_EQ("continue", text);
  EXPECT_EQ(DEV_STS_SUCCESS, PopText(&queue, &text));
}

// A full queue refuses an entry before offering it: the assistant's user
// input pushed back in its place would find no slot and be lost.  Offered
// once there is room, the entry is taken and the input queued.
TEST_F(ImgQueue, AFullQueueRefusesBeforeTheOfferSoTheAssistantsInputIsNotLost) {
  CDrvAssistant assistant(nullptr, nullptr);
  CImgQueue queue(8, &assistant);
  int offers = 0;
  g_offer = [&](CDrvAssistantAction* a_paction) {
    // The eight images that fill the queue are offered as well, but they are turned down here
    // before the counter, so it counts requests only.
    if (a_paction->u32Status != DEV_STS_USERACTION) return 0;
    offers++;
    EXPECT_EQ(DEV_STS_SUCCESS, queue.Push(DEV_STS_USERINPUT, "continue", nullptr, 0, 0, 0, 0, false, false))
        << "the user input the assistant answers with was refused";
    return DRV_ASSISTANT_TAKEN;
  };
  for (int i = 1; i <= 8; i++) ASSERT_EQ(DEV_STS_SUCCESS, PushImage(&queue, i, Report(i))) << i;
  EXPECT_EQ(DEV_STS_LOWMEMORY, queue.Push(DEV_STS_USERACTION, "<request/>", nullptr, 0, 0, 0, 0, false, false));
  EXPECT_EQ(0, offers) << "offered to the assistant with no slot for its answer";
  EXPECT_TRUE(Logged("imgqueue: is full..."));
  std::string text;
  // One pop frees one slot. The request must find it free to be offered at all, but being taken it
  // does not use it, and the input pushed from inside the offer does. The queue is then full
  // again.
  ASSERT_EQ(DEV_STS_SUCCESS, PopText(&queue, &text));
  EXPECT_TRUE(queue.HasFreeSlot());
  EXPECT_EQ(DEV_STS_SUCCESS, queue.Push(DEV_STS_USERACTION, "<request/>", nullptr, 0, 0, 0, 0, false, false));
  EXPECT_EQ(1, offers);
  EXPECT_FALSE(queue.HasFreeSlot());
  // Image 1 was popped to make room, so 2 to 8 remain, and the input stands behind them.
  for (int i = 2; i <= 8; i++) ASSERT_EQ(DEV_STS_SUCCESS, PopText(&queue, &text)) << i;
  EXPECT_EQ(DEV_STS_USERINPUT, PopText(&queue, &text));
  EXPECT_EQ("continue", text);
}

// A scan thread pushes images (every tenth one also has the assistant push
// a user-input entry from inside the offer) while the host's thread pops.
TEST_F(ImgQueue, PusherAndPopperThreadsWithANestedPush) {
  const int kImages = 2000;
  CDrvAssistant assistant(nullptr, nullptr);
  CImgQueue queue(96, &assistant);
  // The function is set before the thread starts and is not changed while it runs, so the pusher
  // can call it without a lock.
  g_offer = [&](CDrvAssistantAction* a_paction) {
    // The digit before the closing tag picks the ids that end in 0, which are 200 of the 2000.
    if (a_paction->u32Status == DEV_STS_SUCCESS && a_paction->szReport && strstr(a_paction->szReport, "0</imageid>"))
      queue.Push(DEV_STS_USERINPUT, "input", nullptr, 0, 0, 0, 0, false, false);
    return 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The popper sets this flag when it gives up. Without it the pusher could go on trying a full
  // queue for ever, and the join below would not return.
  std::atomic<bool> timedOut{false};
  std::thread pusher([&] {
    for (int i = 1; i <= kImages && !timedOut; i++) {
      std::string report = Report(i);
      // A full queue (the nested entry may not fit either) waits for the popper.
      while (PushImage(&queue, i, report) != DEV_STS_SUCCESS && !timedOut) std::this_thread::yield();
    }
  });
  int images = 0, inputs = 0, expected = 1;
  bool inOrder = true;
  while (images < kImages) {
    if (std::chrono::steady_clock::now() > deadline) {
      timedOut = true;
      break;
    }
    std::string text;
    int image = 0;
    EDEVSTS edevsts = PopText(&queue, &text, &image);
    if (edevsts == DEV_STS_NOIMAGEAVAILABLE) {
      std::this_thread::yield();
    } else if (edevsts == DEV_STS_USERINPUT) {
      inputs++;
    } else {
      // After a wrong number the expected one continues from the image just seen, while inOrder
      // stays false for the rest of the run.
      inOrder = inOrder && image == expected;
      expected = image + 1;
      images++;
    }
  }
  // The thread is joined before the ASSERT, which may leave the test early: destroying a thread
  // that is still joinable ends the program.
  pusher.join();
  ASSERT_FALSE(timedOut) << "the popper saw " << images << " images within two minutes";
  EXPECT_TRUE(inOrder);
  // The number of inputs is not fixed. The inner push may be refused when the queue is full, and
  // an image that is pushed again may be offered again.
  EXPECT_GE(inputs, 1);
}

}  // namespace
