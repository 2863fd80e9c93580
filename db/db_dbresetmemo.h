// What the last full reset of the settings began from and what it left.
//
// A full reset (every setting back to its default, the rules' value pass
// for every setting in turn, the access pass, the profile values) costs
// hundreds of rule passes.  Its result follows from the setting objects,
// the change marks, the database's state word, the device's tables and the
// host's overrides the rules consult, the language, the model (whose
// default pass forgets what was kept) and the reset's own switch.  So when
// a reset begins exactly where the last full one began, and that one
// changed nothing, it would change nothing again and leave the marks that
// one left: those are put back and the passes are not run.  Any other
// reset runs in full.  (Stamp graphics copied into their folder behind the
// driver's back are listed by the next reset that runs in full.)
#ifndef DB_DBRESETMEMO_H
#define DB_DBRESETMEMO_H

#include <string>
#include <vector>

class CDatabase;
class CDbDatum;

class DbResetMemo {
 public:
  // Before a reset: true when it begins where the last full reset began
  // and that reset changed nothing; the marks that reset left are then put
  // back, and the reset is done.  Otherwise the starting point is kept for
  // Record.
  bool Replay(CDatabase* a_pdatabase, bool a_blAll);
  // After a full reset that began at the point Replay kept.
  void Record(CDatabase* a_pdatabase);
  // The model changed under the settings: the next reset runs in full.
  void Forget();

 private:
  // The settings, the database's state and the reset's switch as bytes.
  static void Capture(CDatabase* a_pdatabase, bool a_blAll, std::string* a_pimage);
  static void CaptureMarks(CDatabase* a_pdatabase, std::vector<CDbDatum*>* a_pmarks);

  bool m_blHeld = false;
  // The last full reset left the settings as it found them.
  bool m_blChangedNothing = false;
  std::string m_start;
  std::vector<CDbDatum*> m_marksStart;
  std::vector<CDbDatum*> m_marksEnd;
  // The starting point of the reset under way.
  std::string m_pending;
  std::vector<CDbDatum*> m_marksPending;
  std::string m_scratch;
};

#endif
