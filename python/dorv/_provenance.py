"""What a script that a recording run started adds to the provenance of the
Assets it made: the interpreter at the first Asset, and at exit the versions
of the packages it imported. The note itself is written by the C++ side."""
import atexit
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


def _third_party_names():
    skip = set(sys.stdlib_module_names) | set(sys.builtin_module_names) | {"dorv", "dorv_cli"}
    names = sorted({name.partition(".")[0] for name in list(sys.modules)})
    return [name for name in names if not name.startswith("_") and name not in skip][:MAX_MODULES]


def _at_exit() -> None:
    try:
        names = _third_party_names()
        versions = {}
        if names:
            # Imported only when there is something to look up: it costs more than a trivial script.
            from importlib import metadata

            for name in names:
                try:
                    versions[name] = metadata.version(name)
                except Exception:
                    version = getattr(sys.modules.get(name), "__version__", None)
                    if isinstance(version, str):
                        versions[name] = version
        _dorv._note_modules(versions)
    except Exception:
        pass  # a record without modules rather than a failing exit
