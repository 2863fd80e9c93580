// The body of a socket endpoint: the state of every transport and of the
// HTTP client.  Internal to the os_cossocket sources.
#ifndef OS_COSSOCKETIMPL_H
#define OS_COSSOCKETIMPL_H

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "os/os_cossocket.h"

class COsFile;
class COsRingBuffer;

// The libcurl entry points the client looks up by name, in this order.
struct OsSocketCurl {
  int (*pfnGlobalInit)(long);
  void* (*pfnEasyInit)();
  const char* (*pfnEasyStrerror)(int);
  int (*pfnEasySetopt)(void*, int, ...);
  int (*pfnEasyPerform)(void*);
  int (*pfnEasyGetinfo)(void*, int, ...);
  void (*pfnEasyCleanup)(void*);
  void* (*pfnSlistAppend)(void*, const char*);
  void (*pfnSlistFreeAll)(void*);
};

enum : int {
  OS_SOCKET_SLOTS = 9,            // indexed by EOSSOCKETTYPE
  OS_SOCKET_RING_READ = 0,        // index of the read ring and its events
  OS_SOCKET_RING_WRITE = 1,
};

class COsSocketImpl {
 public:
  COsSocketImpl();
  ~COsSocketImpl();

  // Common state.
  int m_iRetry = 8;
  int m_iBusyRetries = 500;
  int m_iSleepTime = 100;
  // A cancel comes from another thread than the one that makes and closes
  // the endpoint: it reads the kind while a create sets it, and reaches
  // the shared-memory cancel events only under m_mutexCancel, which their
  // making and closing hold as they publish or take them.
  std::atomic<EOSSOCKETTYPE> m_eType{OS_SOCKETTYPE_NONE};
  std::atomic<bool> m_blCancel{false};
  std::mutex m_mutexCancel;
  char m_szAddress[512] = "";
  int m_iBusySleep = 10;
  std::atomic<bool> m_blDestroying{false};
  int m_iListenFd = -1;
  int m_iConnFd = -1;
  uint16_t m_u16Port = 0;
  sockaddr_in m_sockaddr = {};
  // Set by the thread that started the peer while another thread reads.
  std::atomic<unsigned long long> m_u64WatchPid{0};
  std::atomic<bool> m_blWatchChild{false};

  // Shared memory and message queues.
  unsigned long long m_u64RingSize = 131072;
  char m_aszPath[OS_SOCKET_SLOTS][512] = {};
  char m_szEventText[512] = "";
  COsRingBuffer* m_aposring[2] = {};
  COsSync* m_apossyncData[2] = {};
  COsSync* m_apossyncSpace[2] = {};
  COsSync* m_apossyncCancel[2] = {};
  int m_aiQueue[OS_SOCKET_SLOTS];
  std::atomic<bool> m_ablQueueCancel[OS_SOCKET_SLOTS];

  // HTTP.
  unsigned char* m_pu8Reply = nullptr;
  unsigned long long m_u64ReplyLength = 0;
  const unsigned char* m_pu8Body = nullptr;
  unsigned long long m_u64BodyLength = 0;
  unsigned long long m_u64BodyOffset = 0;
  COsFile* m_posfileCurl = nullptr;
  OsSocketCurl m_curl = {};

  // TCP (os_cossocket_tcp.cpp).
  EOSSTS TcpCreate(const char* a_szAddress, const char* a_szPort);
  EOSSTS TcpListen(int a_iBacklog);
  EOSSTS TcpAccept(unsigned long a_u32TimeoutMs);
  EOSSTS TcpConnect(const char* a_szAddress, const char* a_szPort, bool a_blLogError);
  EOSSTS TcpRead(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count, unsigned long a_u32TimeoutMs,
                 bool a_blQuiet);
  EOSSTS TcpWrite(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                  unsigned long a_u32TimeoutMs, bool a_blLog);
  EOSSTS TcpShutdown(bool a_blGraceful);
  void TcpCloseDescriptors();
  EOSSTS TcpSetBufferSizes(int a_iSend, int a_iReceive);
  EOSSTS TcpGetBufferSizes(int* a_piSend, int* a_piReceive);
  EOSSTS Wait(unsigned long a_u32TimeoutMs);

  // Object names shared by both local transports (os_cossocket_local.cpp).
  EOSSTS MakePaths(const char* a_szAddress, const char* a_szPort, const char* a_szName);
  EOSSTS TypeFromPort(const char* a_szMarker, const char* a_szPort, EOSSOCKETTYPE a_eOneWayRead,
                      EOSSOCKETTYPE a_eTwoWay);
  EOSSTS LocalAddress(char* a_szAddress, unsigned long a_u32AddressSize, char* a_szPort, unsigned long a_u32PortSize);

  // Shared memory (os_cossocket_shm.cpp).
  EOSSTS ShmCreate(const char* a_szAddress, const char* a_szPort, const char* a_szName);
  EOSSTS ShmConnect(const char* a_szPort, unsigned long long a_u64Pid);
  EOSSTS ShmAccept(unsigned long a_u32TimeoutMs, COsThread* a_posthread);
  EOSSTS ShmRead(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count, unsigned long a_u32TimeoutMs);
  EOSSTS ShmWrite(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count);
  void ShmCancel();
  void ShmClose();

  // Message queues (os_cossocket_mq.cpp).
  EOSSTS MqCreate(const char* a_szAddress, const char* a_szPort, const char* a_szName);
  EOSSTS MqConnect(const char* a_szPort);
  EOSSTS MqRead(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count, unsigned long a_u32TimeoutMs);
  EOSSTS MqWrite(const void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Count,
                 unsigned long a_u32TimeoutMs);
  void MqCancel();
  void MqClose();

  // HTTP (os_cossocket_http.cpp).
  EOSSTS HttpRequest(const char* a_szUrl, const char* a_szMethod, const void* a_pvBody, unsigned long a_u64BodyLength,
                     char** a_pszReply, unsigned long long* a_pu64ReplyLength, unsigned long a_u32TimeoutMs,
                     long* a_plStatus);
  size_t ReadCallback(char* a_pBuffer, size_t a_sizetCount);
  size_t WriteCallback(const char* a_pData, size_t a_sizetCount);
  void HttpClose();

  bool IsShm() const { return m_eType >= OS_SOCKETTYPE_SHAREDMEMORY_READONLY && m_eType <= OS_SOCKETTYPE_SHAREDMEMORY; }
  bool IsMq() const { return m_eType >= OS_SOCKETTYPE_MESSAGEQUEUE_READONLY && m_eType <= OS_SOCKETTYPE_MESSAGEQUEUE; }

 private:
  EOSSTS RingSetup(int a_iRing, bool a_blCreate);
  EOSSTS RingEvents(int a_iRing, bool a_blCreate);
  EOSSTS RingUserArea(int a_iRing, bool a_blCreate);
  EOSSTS RingWait(COsSync* a_possync, unsigned int a_u32TimeoutMs);
  EOSSTS MqOpen(int a_iSlot, bool a_blCreate, bool a_blTwoWay);
  bool PeerGone();
  EOSSTS CurlLoad(const char* a_szUrl);
  EOSSTS CurlPerform(void* a_pvCurl, const char* a_szUrl, const char* a_szMethod, unsigned long a_u32TimeoutMs,
                     long* a_plStatus);
};

#endif
