"""The resource records as mappings, and JSON writers for them."""
import collections.abc
import json
from typing import Any

from ._dorv import BaseObject, Resource, resource_json

# Records are read-only mappings: isinstance(record, Mapping) holds, and
# code that takes any mapping takes them.
collections.abc.Mapping.register(BaseObject)


class BaseObjectJSONEncoder(json.JSONEncoder):
    """Writes any record by its JSON form, nested records included."""

    def default(self, o: Any) -> Any:
        if isinstance(o, BaseObject):
            return o.to_json()
        return super().default(o)


class ResourceJSONEncoder(json.JSONEncoder):
    """Writes Resource records (Containers, Assets, Scripts) only.

    A Container that holds script associations or roles is refused, as is
    any other record.
    """

    def default(self, o: Any) -> Any:
        if isinstance(o, Resource):
            return resource_json(o)
        return super().default(o)
