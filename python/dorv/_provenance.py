"""What a script that a recording run started adds to the provenance of the
Assets it made: the interpreter at the first Asset, and at exit the versions
of the packages it imported. The note itself is written by the C++ side."""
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


def _third_party_names():
    skip = set(sys.stdlib_module_names) | set(sys.builtin_module_names) | {"dorv", "dorv_cli"}
    names = sorted({name.partition(".")[0] for name in list(sys.modules)})
    return [name for name in names if not name.startswith("_") and name not in skip][:MAX_MODULES]


def _normal(name):
    return name.lower().replace("-", "_").replace(".", "_")


def _version(name, module, listings):
    """The version of the distribution installed as `name`, by the name of its
    metadata folder beside the module (``name-1.2.3.dist-info``, what
    importlib.metadata reads, without its cost of importing), else the
    module's ``__version__``."""
    where = getattr(module, "__file__", None)
    if where:
        folder = os.path.dirname(where)
        if os.path.basename(where).startswith("__init__."):
            folder = os.path.dirname(folder)
    else:
        paths = list(getattr(module, "__path__", None) or [])
        folder = os.path.dirname(paths[0]) if paths else None
    if folder:
        entries = listings.get(folder)
        if entries is None:
            try:
                entries = os.listdir(folder)
            except OSError:
                entries = []
            listings[folder] = entries
        wanted = _normal(name)
        for entry in entries:
            if entry.endswith((".dist-info", ".egg-info")):
                dist, _, rest = entry.rsplit(".", 1)[0].partition("-")
                if rest and _normal(dist) == wanted:
                    return rest.split("-")[0]
    version = getattr(module, "__version__", None)
    return version if isinstance(version, str) else None


def _at_exit() -> None:
    try:
        listings = {}
        versions = {}
        for name in _third_party_names():
            version = _version(name, sys.modules.get(name), listings)
            if version:
                versions[name] = version
        _dorv._note_modules(versions)
    except Exception:
        pass  # a record without modules rather than a failing exit
