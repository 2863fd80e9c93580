// Image reports handed from a scan thread to the host's thread through the
// image queue, beside the same hand-over through a std::deque guarded by a
// std::mutex, in the same program.  The benchmark thread pushes one
// 600-byte report per iteration (waiting while the queue holds 96); a
// consumer thread pops them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "dev/dev_cimgqueue.h"
#include "os/os_cosmem.h"

namespace {

const int kSlots = 96;
const std::string kReport = "<reportimage>" + std::string(574, 'r') + "</reportimage>";

void BM_CImgQueuePushPop(benchmark::State& a_state) {
  static COsMem* mem = g_posmem = new COsMem(OS_MEM_METHOD_MALLOC, 1);
  (void)mem;
  CImgQueue queue(kSlots, nullptr);
  std::atomic<bool> done{false};
  std::atomic<long long> popped{0};
  std::thread consumer([&] {
    char text[1024];
    for (;;) {
      if (queue.Pop(text, sizeof text, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false) !=
          DEV_STS_NOIMAGEAVAILABLE)
        popped++;
      else if (done.load())
        return;
      else
        std::this_thread::yield();
    }
  });
  int image = 0;
  for (auto _ : a_state) {
    while (queue.Push(DEV_STS_SUCCESS, kReport.c_str(), "", ++image, 1, 1, 1, false, false) != DEV_STS_SUCCESS)
      std::this_thread::yield();
  }
  done = true;
  consumer.join();
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_CImgQueuePushPop)->UseRealTime();

// The reference: entries of the same content in a deque under a mutex,
// bounded to the same depth.
struct Entry {
  EDEVSTS edevsts;
  std::string text1, text2;
  int counters[4];
};

void BM_StdDequeMutexPushPop(benchmark::State& a_state) {
  std::deque<Entry> queue;
  std::mutex lock;
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    char text[1024];
    for (;;) {
      bool got = false;
      {
        std::lock_guard<std::mutex> guard(lock);
        if (!queue.empty()) {
          queue.front().text1.copy(text, sizeof text - 1);
          queue.pop_front();
          got = true;
        } else if (done.load()) {
          return;
        }
      }
      if (!got) std::this_thread::yield();
    }
  });
  int image = 0;
  for (auto _ : a_state) {
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(lock);
        if (queue.size() < (size_t)kSlots) {
          queue.push_back(Entry{DEV_STS_SUCCESS, kReport, "", {++image, 1, 1, 1}});
          break;
        }
      }
      std::this_thread::yield();
    }
  }
  done = true;
  consumer.join();
  a_state.SetItemsProcessed(a_state.iterations());
}
BENCHMARK(BM_StdDequeMutexPushPop)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
