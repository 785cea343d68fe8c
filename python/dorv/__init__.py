"""Dorv's script-side interface.

An analysis script that ``dorv run`` starts reaches its project through
:class:`DorvProject`::

    import dorv

    project = dorv.DorvProject()           # the Container the script runs on
    container = project.find_container()   # that Container, as a record
    for asset in project.find_assets({"type": "raw"}):
        ...
    path = project.add_asset({"name": "fit", "file": "fit.csv"})
    # ... write the data file at `path`

Containers and Assets come back as read-only mapping records; queries are
maps from property name (dot paths such as ``"metadata.site"`` allowed) to a
criterion: a value, a list, ``{"$in": [...]}``, ``{"$eq": ...}``, a callable
or a compiled ``re`` pattern. :func:`filter` applies a query to a list of maps.
"""
from ._dorv import (
    Asset,
    BaseObject,
    Container,
    DorvError,
    Resource,
    Role,
    Script,
    ScriptAssociation,
    __version__,
)
from .local_project import DorvInterface, DorvProject
from .query import filter
from .records import BaseObjectJSONEncoder, ResourceJSONEncoder

__all__ = [
    "Asset",
    "BaseObject",
    "BaseObjectJSONEncoder",
    "Container",
    "DorvError",
    "DorvInterface",
    "DorvProject",
    "Resource",
    "ResourceJSONEncoder",
    "Role",
    "Script",
    "ScriptAssociation",
    "__version__",
    "filter",
]
