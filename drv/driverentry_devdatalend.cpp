// The driver's device data as DataEntry borrows it.  DriverEntry lends what
// its device facade made once each of its tasks is done, and withdraws it
// before its close; the close then waits until no DataEntry call is inside
// it.  Each loan has its number, so that a DataEntry call on a loan
// withdrawn meanwhile finds it gone, even when a later driver lends device
// data at the same address.
#include <condition_variable>
#include <mutex>

#include "drv/driverentry_shared.h"

namespace {

std::mutex s_mutexLend;
std::condition_variable s_cvLeft;
CDevData* s_pdevdataLent = nullptr;
unsigned long s_u64Loan = 0;
int s_iInside = 0;
// DataEntry made device data of its own: DriverEntry then never opens.
bool s_blDataEntryUsedFirst = false;

}  // namespace

bool DrvDataEntryUsedFirst() {
  std::lock_guard<std::mutex> lock(s_mutexLend);
  return s_blDataEntryUsedFirst;
}

void DrvDevDataLend(CDevData* a_pdevdata) {
  std::lock_guard<std::mutex> lock(s_mutexLend);
  if (s_pdevdataLent == a_pdevdata) return;
  s_pdevdataLent = a_pdevdata;
  ++s_u64Loan;
}

void DrvDevDataWithdraw() {
  std::unique_lock<std::mutex> lock(s_mutexLend);
  if (s_pdevdataLent) {
    s_pdevdataLent = nullptr;
    ++s_u64Loan;
  }
  s_cvLeft.wait(lock, [] { return s_iInside == 0; });
}

CDevData* DrvDevDataBorrow(unsigned long* a_pu64Loan) {
  std::lock_guard<std::mutex> lock(s_mutexLend);
  if (!s_pdevdataLent) {
    s_blDataEntryUsedFirst = true;
    return nullptr;
  }
  ++s_iInside;
  *a_pu64Loan = s_u64Loan;
  return s_pdevdataLent;
}

void DrvDataEntryOwnFailed() {
  std::lock_guard<std::mutex> lock(s_mutexLend);
  s_blDataEntryUsedFirst = false;
}

bool DrvDevDataEnter(unsigned long a_u64Loan) {
  std::lock_guard<std::mutex> lock(s_mutexLend);
  if (!s_pdevdataLent || s_u64Loan != a_u64Loan) return false;
  ++s_iInside;
  return true;
}

void DrvDevDataLeave() {
  {
    std::lock_guard<std::mutex> lock(s_mutexLend);
    --s_iInside;
  }
  s_cvLeft.notify_all();
}
