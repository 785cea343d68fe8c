"""The query filter over plain maps and records."""
from typing import Any, Iterable, List, Mapping, Optional, TypeVar

from . import _dorv

M = TypeVar("M", bound=Mapping[str, Any])


def filter(query: Optional[Mapping[str, Any]], objects: Iterable[M]) -> List[M]:
    """Return the objects, in their order, that match every criterion of `query`.

    `query` maps a property name (a dot path such as ``"metadata.site"``
    reaches into maps) to a criterion:

    - a list: the object's value is a list holding every element;
    - ``{"$in": [...]}``: the value is one of the elements (for a list
      value: holds all of them); ``{"$eq": x}``: the value equals x; only
      the first operator of a map counts, and an empty map matches;
    - a callable: called with the value, matches when it answers true;
    - a compiled ``re`` pattern: found anywhere in the (text) value;
    - any other value: the value equals it.

    An object that lacks a property does not match. An empty query keeps
    every object. Raises :class:`dorv.DorvError` for an unknown operator or
    an ``$in`` operand that is not a list.
    """
    return _dorv.filter(query, objects)
