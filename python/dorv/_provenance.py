"""What a script that a recording run started adds to the provenance of the
Assets it made: the interpreter at the first Asset, and at exit the packages
it imported (each with its folder and ``__version__``; the run takes the
version from the distribution's metadata folder there, as importlib.metadata
would). The note itself is written by the C++ side."""
import atexit
import os
import sys

from . import _dorv

# At most this many packages are looked up, so an exit stays quick.
MAX_MODULES = 50

_registered = False


def noted() -> None:
    """Called after each add_asset: the first noted Asset registers the exit hook."""
    global _registered
    if _registered or not _dorv._provenance_noted():
        return
    _registered = True
    _dorv._note_interpreter(sys.executable or "", "%d.%d.%d" % sys.version_info[:3])
    atexit.register(_at_exit)


# Made once, before a warm server forks its scripts.
_SKIP = frozenset(sys.stdlib_module_names) | frozenset(sys.builtin_module_names) | {"dorv", "dorv_cli"}


def _folder(module):
    """The folder that holds the module's package or file (where its metadata folder lies)."""
    where = getattr(module, "__file__", None)
    if where:
        folder = os.path.dirname(where)
        return os.path.dirname(folder) if os.path.basename(where).startswith("__init__.") else folder
    paths = list(getattr(module, "__path__", None) or [])
    return os.path.dirname(paths[0]) if paths else ""


def _entry(module):
    version = getattr(module, "__version__", None)
    return [_folder(module), version if isinstance(version, str) else None]


def _third_party(names):
    return sorted({name.partition(".")[0] for name in names} - _SKIP)


def snapshot() -> None:
    """Takes the packages imported so far, each looked at once: at a script's
    exit only the ones it added are. Taken at import, and again by a warm
    server once it has imported all it preloads, before it forks its scripts."""
    global _BEFORE, _FOUND
    before = frozenset(sys.modules)
    found = {}
    try:
        for name in _third_party(before):
            if not name.startswith("_") and name in sys.modules:
                found[name] = _entry(sys.modules[name])
    except Exception:
        found = {}
    _BEFORE, _FOUND = before, found


_BEFORE = frozenset()
_FOUND = {}
snapshot()


def _at_exit() -> None:
    # Writes the note: what the run records comes from it.
    modules = {}
    try:
        # Without a reference to each name in sys.modules: a forked script
        # would copy every page of the server's that holds one.
        new = _third_party(_dorv._modules_not_in(_BEFORE))
        for name in sorted(set(_FOUND) | set(new)):
            if name.startswith("_"):
                continue
            entry = _FOUND.get(name)
            if entry is None:
                module = sys.modules.get(name)
                if module is None:
                    continue
                entry = _entry(module)
            # The run looks up each distribution's version beside the folder, once per run.
            modules[name] = entry
            if len(modules) == MAX_MODULES:
                break
    except Exception:
        modules = {}  # a record without modules rather than a failing exit
    try:
        _dorv._note_modules(modules)
    except Exception:
        pass  # no record (a full disk, say) rather than a script that fails at its exit
