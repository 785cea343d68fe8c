#include "script_main.hpp"

#include <algorithm>

// Only the versions whose thread state is laid out as below; on others the
// server runs the script from its own frames, as before.
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030E0000
#define DORV_DETACHES_FRAMES 1
#endif

namespace dorv::python {

#ifdef DORV_DETACHES_FRAMES
namespace {

// What the thread had beneath the call, put back when the call returns.
struct Beneath {
  struct _PyInterpreterFrame* frame = nullptr;
  int python_depth = 0;
#if PY_VERSION_HEX >= 0x030C0000
  int c_remaining = 0;
#endif
};

#if PY_VERSION_HEX >= 0x030D0000
constexpr int fresh_c_remaining = Py_C_RECURSION_LIMIT;
#elif PY_VERSION_HEX >= 0x030C0000
constexpr int fresh_c_remaining = C_RECURSION_LIMIT;
#endif

// A frame pushed now has no previous one, so tracebacks, sys._getframe and
// warnings see only the script's frames; the depth starts at zero as at
// the interpreter's own top level.
Beneath detach(PyThreadState* thread) {
  Beneath beneath;
#if PY_VERSION_HEX >= 0x030D0000
  beneath.frame = thread->current_frame;
  thread->current_frame = nullptr;
#else
  beneath.frame = thread->cframe->current_frame;
  thread->cframe->current_frame = nullptr;
#endif
#if PY_VERSION_HEX >= 0x030C0000
  beneath.python_depth = thread->py_recursion_limit - thread->py_recursion_remaining;
  thread->py_recursion_remaining = thread->py_recursion_limit;
  beneath.c_remaining = thread->c_recursion_remaining;
  thread->c_recursion_remaining = fresh_c_remaining;
#else
  beneath.python_depth = thread->recursion_limit - thread->recursion_remaining;
  thread->recursion_remaining = thread->recursion_limit;
#endif
  return beneath;
}

// The depth the server's own frames need to end the process: a script may
// lower the limit below the depth it had beneath the script.
constexpr int server_headroom = 100;

// Relative to the limit now: the script may have changed it.
void reattach(PyThreadState* thread, const Beneath& beneath) {
#if PY_VERSION_HEX >= 0x030D0000
  thread->current_frame = beneath.frame;
#else
  thread->cframe->current_frame = beneath.frame;
#endif
#if PY_VERSION_HEX >= 0x030C0000
  thread->py_recursion_remaining = std::max(thread->py_recursion_remaining - beneath.python_depth, server_headroom);
  thread->c_recursion_remaining = beneath.c_remaining;
#else
  thread->recursion_remaining = std::max(thread->recursion_remaining - beneath.python_depth, server_headroom);
#endif
}

py::object run_detached(py::object target, py::object namespace_or_args) {
  const bool is_code = PyCode_Check(target.ptr());
  if (is_code && !PyDict_Check(namespace_or_args.ptr())) throw py::type_error("a code object runs in a dict");
  if (!is_code && !PyTuple_Check(namespace_or_args.ptr())) throw py::type_error("a callable takes a tuple");
  PyThreadState* thread = PyThreadState_Get();
  const Beneath beneath = detach(thread);
  // Not exec(): a builtin's call would count one level of depth.
  PyObject* result = is_code ? PyEval_EvalCode(target.ptr(), namespace_or_args.ptr(), namespace_or_args.ptr())
                             : PyObject_Call(target.ptr(), namespace_or_args.ptr(), nullptr);
  // Frames live on the thread's stack in call order, so the ones beneath
  // are intact once the call's own are gone.
  reattach(thread, beneath);
  if (result == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(result);
}

}  // namespace
#endif

void bind_script_main([[maybe_unused]] py::module_& module) {
#ifdef DORV_DETACHES_FRAMES
  module.def("_run_detached", &run_detached, py::arg("target"), py::arg("namespace_or_args"),
             "Runs a code object in a dict, or calls a callable with a tuple, with no Python frames beneath "
             "it and a fresh recursion depth, as the interpreter's top level runs a script.");
#endif
}

}  // namespace dorv::python
