// The named steps of the writers whose work takes more than one step (a
// temporary made, written, renamed; two folders swapped; a record appended
// and its header rewritten).  A writer calls OsFileStep at each of them.
// A test sets a hook, in the manner of fail points, to stop the process at
// one step as a death would, or to let a write put fewer bytes than it was
// given as a full disk would.  Without a hook a step costs one atomic load.
#ifndef OS_COSFILE_STEPS_H
#define OS_COSFILE_STEPS_H

// The hook sees the step's name and, for a write, the bytes the writer is
// about to write; it answers how many of them the writer may write.
typedef unsigned long (*OsFileStepHook)(const char* a_szStep, unsigned long a_u64Bytes);

// Sets the hook (null: none) for every thread of the process.
void OsFileSetStepHook(OsFileStepHook a_pfnHook);

// The writer is at the step; for a write, the bytes of a_u64Bytes that it
// may write (all of them without a hook).
unsigned long OsFileStep(const char* a_szStep, unsigned long a_u64Bytes = 0);

#endif
