"""The project an analysis script works on."""
import abc
import os
import sys
from typing import Any, List, Mapping, MutableMapping, Optional, Union

from . import _dorv, _provenance
from ._dorv import Asset, Container, DorvError

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Query = Mapping[str, Any]

_PACKAGE_DIR = os.path.normcase(os.path.dirname(os.path.abspath(__file__)))


def _inside_package(path: str) -> bool:
    path = os.path.normcase(path)
    return path == _PACKAGE_DIR or path.startswith(_PACKAGE_DIR + os.sep)


def _calling_script() -> Optional[str]:
    """The script file that called into this package: the file of the
    outermost stack frame that is a real file outside the package.

    The outermost frame is the script Python was started with, also when the
    call comes from a module it imported. Relative file names are taken
    against the directory the process started in. None when no frame comes
    from a file (an interactive session, ``python -c``).
    """
    start = os.environ.get("DORV_ORIGINAL_DIR") or os.getcwd()
    found = None
    frame = sys._getframe(1)
    while frame is not None:
        filename = frame.f_code.co_filename
        if filename and not filename.startswith("<"):
            path = os.path.normpath(os.path.join(start, filename))
            if not _inside_package(path):
                found = path
        frame = frame.f_back
    return found


def _optional_path(path: Optional[PathLike]) -> Optional[str]:
    return None if path is None else os.fspath(path)


class DorvInterface(abc.ABC):
    """Base of the script-side project interfaces.

    Holds ``root``, the id (folder path) of the root Container; a derived
    interface provides the finds and ``add_asset``.
    """

    def __init__(self, root: Optional[PathLike] = None) -> None:
        """Take `root`, or when it is None the id in ``DORV_CONTAINER_ID``."""
        if root is None:
            root = os.environ.get("DORV_CONTAINER_ID")
        if root is None:
            raise DorvError("Root Container not passed and DORV_CONTAINER_ID not set.")
        self._root = os.fspath(root)

    @property
    def root(self) -> str:
        """The id (absolute folder path) of the root Container."""
        return self._root

    @abc.abstractmethod
    def find_container(self, search: Optional[Query] = None) -> Optional[Container]:
        """The first Container that matches `search`, or None."""

    @abc.abstractmethod
    def find_containers(self, search: Optional[Query] = None) -> List[Container]:
        """Every Container that matches `search`."""

    @abc.abstractmethod
    def find_asset(self, search: Optional[Query] = None) -> Optional[Asset]:
        """The first Asset that matches `search`, or None."""

    @abc.abstractmethod
    def find_assets(self, search: Optional[Query] = None) -> List[Asset]:
        """Every Asset that matches `search`."""

    @abc.abstractmethod
    def add_asset(self, asset: MutableMapping[str, Any], _id: Optional[PathLike] = None,
                  overwrite: bool = True) -> str:
        """Write `asset` into the project; return the path of its data file."""

    @classmethod
    def dev_mode(cls) -> bool:
        """Whether the script runs outside an evaluator; never for the base."""
        return False


class DorvProject(DorvInterface):
    """The project folder an analysis script works on.

    Started by ``dorv run``, ``DorvProject()`` opens the Container the script
    runs on (``DORV_CONTAINER_ID``). Run by hand (development mode) it opens
    `dev_root` instead; an explicit `root` wins in both cases.

    Construction has process-wide effects: the first project of a process
    records the working directory in ``DORV_ORIGINAL_DIR``; every
    construction resolves a relative `root` or `dev_root` against that
    directory and leaves the working directory at the project's root.

    The project is a snapshot taken at construction; Assets added through
    :meth:`add_asset` join it.

    Threads may share one project: its finds and :meth:`add_asset` hold the
    project's own lock and take turns. A query's callables run inside the
    find and may use the project again (a find sees the Assets as they were
    when it started), but must not wait for another thread that uses it.
    Constructions run one at a time, as each changes the working directory.

    Paths cross as Python's ``os`` functions give them: folder names that
    are not UTF-8 come back with surrogate escapes, and such paths are taken
    as `root`, `dev_root`, `_id` and query values.
    """

    def __init__(self, root: Optional[PathLike] = None, dev_root: Optional[PathLike] = None) -> None:
        """Open the project at `root`, else ``DORV_CONTAINER_ID``, else (by hand) `dev_root`.

        Raises :class:`dorv.DorvError` "Root Container not passed and
        DORV_CONTAINER_ID not set." when no root can be found, and the
        loading errors of the project folder (object files, invalid JSON).
        """
        try:
            self._project = _dorv.DorvProject(_optional_path(root), _optional_path(dev_root))
        finally:
            # The C++ side sets the variable in the process's own
            # environment; os.environ is Python's copy of it.
            original = _dorv.environment_value("DORV_ORIGINAL_DIR")
            if original is not None and os.environ.get("DORV_ORIGINAL_DIR") != original:
                os.environ["DORV_ORIGINAL_DIR"] = original
        self._root = self._project.root

    def __repr__(self) -> str:
        return f"DorvProject(root={self.root!r})"

    def find_container(self, search: Optional[Query] = None) -> Optional[Container]:
        """Return the first Container that matches `search`, or None.

        Containers are searched in pre-order (a Container before its
        children), so with an empty query this is the root Container itself.
        The record's ``children`` and ``assets`` are id lists, ``scripts``
        holds :class:`dorv.ScriptAssociation` records and ``metadata``
        includes inherited values. See :func:`dorv.filter` for queries.
        """
        return self._project.find_container(search)

    def find_containers(self, search: Optional[Query] = None) -> List[Container]:
        """Return every Container that matches `search`, in pre-order."""
        return self._project.find_containers(search)

    def find_asset(self, search: Optional[Query] = None) -> Optional[Asset]:
        """Return the first Asset that matches `search`, or None.

        The record's ``file`` is the absolute path of the data file.
        """
        return self._project.find_asset(search)

    def find_assets(self, search: Optional[Query] = None) -> List[Asset]:
        """Return every Asset that matches `search`.

        The root Container's own Assets come first, then those of each child
        subtree in pre-order.
        """
        return self._project.find_assets(search)

    def add_asset(self, asset: MutableMapping[str, Any], _id: Optional[PathLike] = None,
                  overwrite: bool = True) -> str:
        """Write `asset` as an Asset into the project; return the path of its data file.

        The Asset's folder is `_id` below the root; without `_id` it is named
        after the asset's ``name``, else its ``file``, else a new random UUID.
        A missing or empty ``file`` becomes the same name. ``creator_type``
        becomes "script" and ``creator`` the running script's id
        (``DORV_SCRIPT_ID``) or, run by hand, the calling script's path.
        `asset` is changed in place accordingly and written as the folder's
        ``_asset.json``, keys in the map's order.

        With `overwrite` an existing Asset is replaced; without it an
        existing one is refused with "Object {_id} already exists.". The data
        file itself is not created: write it at the returned path.

        Raises ValueError, before writing, for text that a project file
        cannot hold (a lone surrogate: not UTF-8), for a value that holds
        itself and for one nested deeper than 512 levels.
        """
        caller = None if "DORV_SCRIPT_ID" in os.environ else _calling_script()
        path = self._project.add_asset(asset, _optional_path(_id), overwrite, caller)
        _provenance.noted()
        return path

    @classmethod
    def dev_mode(cls) -> bool:
        """Whether the script runs by hand: ``DORV_CONTAINER_ID`` is not set."""
        return _dorv.DorvProject.dev_mode()
