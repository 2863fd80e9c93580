// A host task sent on a thread of its own, whose reply is awaited later
// with a bound: a call that does not come back fails the test and ends the
// child process it runs in, since its thread is still inside the library.
#ifndef TESTS_HOST_HOST_CALL_H_
#define TESTS_HOST_HOST_CALL_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/host/driver_host.h"

namespace hostroad {

class Call {
 public:
  Call(Host* a_phost, const std::string& a_body) : m_state(std::make_shared<State>()) {
    std::shared_ptr<State> state = m_state;
    m_thread = std::thread([a_phost, a_body, state] {
      const std::string text = a_phost->Driver(a_body);
      std::lock_guard<std::mutex> lock(state->mutex);
      state->reply = text;
      state->answered = true;
      state->done.notify_all();
    });
  }
  // A call still in flight when its road leaves is awaited with the same
  // bound: a road that fails on its way must end, never wait for ever on a
  // call that nothing will answer.
  ~Call() {
    if (!m_thread.joinable()) return;
    Reply("a call still in flight as its road left");
    m_thread.join();
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // The reply within the bound.
  std::string Reply(const std::string& a_what,
                    std::chrono::steady_clock::duration a_bound = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (!m_state->done.wait_for(lock, a_bound, [this] { return m_state->answered; })) {
      ADD_FAILURE() << "no answer within "
                    << std::chrono::duration_cast<std::chrono::seconds>(a_bound).count() << " s to " << a_what;
      fflush(stdout);
      _exit(1);
    }
    return m_state->reply;
  }

  bool Answered() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->answered;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    std::string reply;
  };
  std::shared_ptr<State> m_state;
  std::thread m_thread;
};

}  // namespace hostroad

#endif  // TESTS_HOST_HOST_CALL_H_
