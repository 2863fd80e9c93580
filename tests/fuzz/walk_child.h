// A fuzz target whose every input walks in a process of its own: the
// program started afresh (posix_spawn of its own file), never a fork of the
// fuzzing process, since beside libFuzzer's own thread a forked child may
// inherit the sanitizer allocator's lock held and hang in its first
// allocation.  The started child finds the input and its private folder in
// its environment and walks from LLVMFuzzerInitialize, before the fuzzer
// starts anything; the parent waits for it and removes the folder.
#ifndef TESTS_FUZZ_WALK_CHILD_H
#define TESTS_FUZZ_WALK_CHILD_H

#include <ftw.h>
#include <libxml/parser.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/support.h"

extern char** environ;

namespace walkchild {

// The two variables that tell a started child to walk: the input in
// hexadecimal and the folder it walks in.
struct Variables {
  const char* szInput;
  const char* szRoot;
  size_t maxInput;
};

// A reply's status once it parses as XML; empty when it does not.
inline std::string ParsedStatus(const std::string& a_text) {
  xmlDocPtr doc = xmlReadMemory(a_text.data(), (int)a_text.size(), "reply.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return "";
  xmlFreeDoc(doc);
  const std::string status = testsupport::Status(a_text);
  return status.empty() ? "(no status)" : status;
}

inline std::string Hex(const uint8_t* a_data, size_t a_size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < a_size; ++i) {
    text += kDigits[a_data[i] >> 4];
    text += kDigits[a_data[i] & 15];
  }
  return text;
}

inline bool Unhex(const char* a_szText, size_t a_maxInput, std::vector<uint8_t>* a_pbytes) {
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (const char* at = a_szText; *at; at += 2) {
    const int high = digit(at[0]), low = at[1] ? digit(at[1]) : -1;
    if (high < 0 || low < 0) return false;
    a_pbytes->push_back((uint8_t)(high * 16 + low));
  }
  return a_pbytes->size() <= a_maxInput;
}

inline bool HasName(const char* a_szEntry, const char* a_szName) {
  const size_t length = strlen(a_szName);
  return strncmp(a_szEntry, a_szName, length) == 0 && a_szEntry[length] == '=';
}

// This program started afresh with the walk's variables beside the
// fuzzer's environment; its process id, or -1.  By its own path, not
// /proc/self/exe: the library finds the files it loads beside the
// program's file by the name it was started by.
inline pid_t Start(const Variables& a_vars, const uint8_t* a_data, size_t a_size, const std::string& a_root) {
  std::vector<std::string> variables;
  for (char** at = environ; *at; ++at)
    if (!HasName(*at, a_vars.szInput) && !HasName(*at, a_vars.szRoot)) variables.push_back(*at);
  variables.push_back(std::string(a_vars.szInput) + "=" + Hex(a_data, a_size));
  variables.push_back(std::string(a_vars.szRoot) + "=" + a_root);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(&variable[0]);
  envp.push_back(nullptr);
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = 0;
  char* argv[] = {self, nullptr};
  pid_t child = -1;
  return posix_spawn(&child, self, nullptr, nullptr, argv, envp.data()) == 0 ? child : -1;
}

// The walk's end; libFuzzer's alarm interrupts the wait every half time-out.
inline bool Await(pid_t a_child, int* a_piStatus) {
  for (;;) {
    const pid_t waited = waitpid(a_child, a_piStatus, 0);
    if (waited == a_child) return true;
    if (waited < 0 && errno == EINTR) continue;
    return false;
  }
}

inline int RemoveEntry(const char* a_szPath, const struct stat*, int, struct FTW*) { return remove(a_szPath); }

// In a started child: true with the input and the folder its environment
// holds (the variables are then removed); false in the fuzzing process.  A
// child whose input does not decode exits with 2.
inline bool TakeInput(const Variables& a_vars, std::vector<uint8_t>* a_pbytes, std::string* a_proot) {
  const char* input = getenv(a_vars.szInput);
  const char* root = getenv(a_vars.szRoot);
  if (!input || !root) return false;
  if (!Unhex(input, a_vars.maxInput, a_pbytes)) _exit(2);
  *a_proot = root;
  unsetenv(a_vars.szInput);
  unsetenv(a_vars.szRoot);
  return true;
}

// The fuzzing process's part of one input: a private folder named after
// the target, the child's walk in it, the folder removed; a walk that did
// not end with status 0 stops the run.
inline int RunInput(const Variables& a_vars, const char* a_szName, const uint8_t* a_data, size_t a_size) {
  if (a_size > a_vars.maxInput) return 0;
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + a_szName + ".XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back(0);
  if (!mkdtemp(folder.data())) abort();
  const std::string root = folder.data();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = Start(a_vars, a_data, a_size, root);
  if (child < 0) abort();
  int status = 0;
  const bool waited = Await(child, &status);
  nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the walk's process %s %d\n", waited && WIFSIGNALED(status) ? "ended by signal" : "exited",
                 waited && WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    abort();
  }
  return 0;
}

}  // namespace walkchild

#endif
