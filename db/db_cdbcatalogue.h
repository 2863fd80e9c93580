// The catalogue of setting objects: it makes one object of its own class for
// every setting of the machine, camera and window levels when the database
// is built, and destroys them when the database goes.  It fills the datum
// table only; values, lists, device data and access come later from the
// default profile, the model and the rules, so every object leaves here with
// access 0.
#ifndef DB_CDBCATALOGUE_H
#define DB_CDBCATALOGUE_H

#include <cstddef>

class CDbCatalogue {
 public:
  // Each level makes its objects in its fixed order and never fails as a
  // whole: an object that cannot be made leaves its cell null.
  static void NewMachine();
  static void NewCamera();
  static void NewWindow();
  // Each level destroys its objects in creation order and empties their
  // cells, so nothing is left pointing at a freed object.
  static void DeleteMachine();
  static void DeleteCamera();
  static void DeleteWindow();

  // Where the catalogue takes its objects' storage from; null for the
  // ordinary heap.  Tests put an allocator here that fails once, to show
  // that one missing object leaves exactly one empty cell.
  typedef void* (*Allocator)(size_t a_sizet);
  static void SetAllocator(Allocator a_pfnAllocator);

  // The counts of the levels: settings and the objects made of them.
  static int MachineSettingCount();
  static int CameraSettingCount();
  static int WindowSettingCount();
};

#endif
