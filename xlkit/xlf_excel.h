#ifndef KORVEL_XLKIT_XLF_EXCEL_H
#define KORVEL_XLKIT_XLF_EXCEL_H

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "xlkit/xlf_oper.h"

// The kit's binding to Excel: which callback the host process offers, the
// calls through it, and the temporary memory that holds results handed to
// Excel. One per process. Nothing here calls Excel before the first entry
// point runs: static initialisation never binds.
class XlfExcel {
 public:
  static XlfExcel& instance();

  // Looks up the host's callbacks: version 12 when the process exports
  // MdCallBack12, else version 4 through Excel4v. Returns whether one was
  // found. xlAutoOpen binds; any other use binds on first need.
  bool bind();
  // Forgets the callback and frees all temporary memory (xlAutoClose).
  void unbind();
  // 12 or 4 for the bound interface, 0 when the host offers neither. Binds
  // if not yet bound.
  int version();
  bool excel12() { return version() == 12; }

  // Frees everything the kit handed out since the last call: the first step
  // of every worksheet function. Holds the temporary-memory lock meanwhile.
  void free_memory();
  // A block of at least `bytes` bytes, aligned for any value, that lives until
  // the next free_memory. Throws std::bad_alloc when memory runs out.
  void* temp_memory(std::size_t bytes);
  // Bytes handed out since the last free_memory.
  std::size_t temp_memory_in_use();

  // True while Excel's function wizard is open.
  bool is_called_by_function_wizard();

  // Calls Excel's function `xlfn` with the given arguments and returns its
  // result, owned by the returned value (given back through xlFree when it is
  // released). Throws per xlf_throw_on_code when Excel answers a failure, and
  // std::runtime_error when no callback is bound.
  XlfOper call(int xlfn, std::initializer_list<const XlfOper*> args = {});
  // As call, but hands back Excel's return code instead of throwing on a
  // failure; `result` receives the result.
  int call_code(int xlfn, XlfOper& result, std::initializer_list<const XlfOper*> args = {});
  int call_code(int xlfn, XlfOper& result, const std::vector<const XlfOper*>& args);

  // The calling cell or range (xlfCaller, 89); see XlfOper::is_ref/as_ref.
  XlfOper caller() { return call(89); }

  struct State;

 private:
  XlfExcel();
  ~XlfExcel();
  std::unique_ptr<State> state_;
};

#endif
