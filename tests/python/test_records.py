"""The package in-process: records as mappings, values crossing as JSON,
queries and the filter, errors, and the package's face (version, help)."""
import collections.abc
import json
import os
import pydoc
import re
import unittest

import dorv
from support import PROJECT_VERSION, ProjectTestCase


class Records(unittest.TestCase):
    def test_mapping_protocol(self):
        asset = dorv.Asset({"name": "a", "colour": "red"}, file="x.csv")
        self.assertIsInstance(asset, collections.abc.Mapping)
        self.assertEqual(asset.properties, ["_id", "created", "type", "name", "description", "roles", "tags",
                                            "notes", "metadata", "file", "parent", "creator", "creator_type"])
        self.assertEqual(list(asset), asset.properties)
        self.assertEqual(len(asset), 13)
        self.assertEqual(asset["file"], "x.csv")
        with self.assertRaises(KeyError) as caught:
            asset["colour"]  # not a property: dropped
        self.assertEqual(caught.exception.args, ("colour",))
        self.assertEqual(asset.get("colour", 5), 5)
        self.assertIsNone(asset.get("type"))
        self.assertNotIn("colour", asset)
        self.assertIn("name", asset)
        self.assertNotIn(3, asset)
        self.assertEqual(list(asset.keys()), asset.properties)
        self.assertEqual(dict(asset.items())["name"], "a")
        self.assertRegex(asset["created"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")

    def test_container_scripts_are_records_and_defaults_are_fresh(self):
        container = dorv.Container(scripts=[{"script": "a"}, dorv.ScriptAssociation(script="b", priority=2)])
        scripts = container["scripts"]
        self.assertEqual([type(s).__name__ for s in scripts], ["ScriptAssociation"] * 2)
        self.assertEqual([dict(s) for s in scripts], [{"script": "a", "priority": 0, "autorun": True},
                                                      {"script": "b", "priority": 2, "autorun": True}])
        one, two = dorv.Container(), dorv.Container()
        one["tags"].append("x")  # a copy: records are read-only
        self.assertEqual(two["tags"], [])
        self.assertEqual(one["tags"], [])

    def test_equality_and_json_form(self):
        a = dorv.Asset(name="a", created="2021-03-04 15:06:07", metadata={"x": 1, "y": 2})
        b = dorv.Asset(name="a", created="2021-03-04 15:06:07", metadata={"y": 2, "x": 1})
        self.assertEqual(a, b)
        self.assertNotEqual(a, dorv.Asset(name="b", created="2021-03-04 15:06:07"))
        self.assertEqual(a, dict(a.items()))
        self.assertNotEqual(a, 5)
        self.assertEqual(a.to_json()["created"], "2021-03-04 15:06:07")
        self.assertEqual(json.loads(json.dumps(a, cls=dorv.ResourceJSONEncoder)), a.to_json())
        container = dorv.Container(scripts=[{"script": "s"}])
        self.assertEqual(json.loads(json.dumps(container, cls=dorv.BaseObjectJSONEncoder))["scripts"],
                         [{"script": "s", "priority": 0, "autorun": True}])
        with self.assertRaises(TypeError):
            json.dumps(container, cls=dorv.ResourceJSONEncoder)
        with self.assertRaises(TypeError):
            json.dumps(dorv.Role(), cls=dorv.ResourceJSONEncoder)

    def test_metadata_in_list_form(self):
        asset = dorv.Asset(metadata=[{"name": "n", "value": "3", "type": "number"},
                                     {"name": "f", "value": "2.5", "type": "number"},
                                     {"name": "j", "value": "[1, 2]", "type": "json"}])
        self.assertEqual(asset["metadata"], {"n": 3, "f": 2.5, "j": [1, 2]})
        self.assertIs(type(asset["metadata"]["n"]), int)
        with self.assertRaises(KeyError):
            dorv.Asset(metadata=[{"name": "n", "value": "3"}])
        with self.assertRaises(json.JSONDecodeError):
            dorv.Asset(metadata=[{"name": "j", "value": "[1,", "type": "json"}])


class Values(unittest.TestCase):
    def roundtrip(self, value):
        return dorv.Asset(metadata={"v": value})["metadata"]["v"]

    def test_json_values_keep_kind_and_order(self):
        value = {"z": 1, "a": 1.0, "m": [True, None, "t", {"q": 2 ** 63}], "t": (1, 2), 3: "int key"}
        back = self.roundtrip(value)
        self.assertEqual(list(back), ["z", "a", "m", "t", "3"])
        self.assertIs(type(back["z"]), int)
        self.assertIs(type(back["a"]), float)
        self.assertEqual(back["m"], [True, None, "t", {"q": 2 ** 63}])
        self.assertEqual(back["t"], [1, 2])

    def test_values_json_cannot_hold(self):
        with self.assertRaisesRegex(TypeError, "Object of type object is not JSON serializable"):
            self.roundtrip(object())
        with self.assertRaises(ValueError):
            self.roundtrip(2 ** 70)
        loop = []
        loop.append(loop)
        with self.assertRaises(ValueError):
            self.roundtrip(loop)


class Filter(unittest.TestCase):
    objects = [{"name": "a", "tags": ["x", "y"], "metadata": {"t": 20}},
               {"name": "b", "tags": ["x"], "metadata": {"t": 30}}]

    def names(self, query, objects=None):
        return [o["name"] for o in dorv.filter(query, objects or self.objects)]

    def test_criteria(self):
        cases = [
            ({}, ["a", "b"]),
            (None, ["a", "b"]),
            ({"name": "b"}, ["b"]),
            ({"tags": ["y"]}, ["a"]),
            ({"tags": ("x",)}, ["a", "b"]),
            ({"metadata.t": {"$in": [30, 40]}}, ["b"]),
            ({"metadata.t": {"$eq": 20}}, ["a"]),
            ({"metadata.t": lambda t: t > 25}, ["b"]),
            ({"name": re.compile("A", re.IGNORECASE)}, ["a"]),
            ({"tags": [lambda tag: tag == "y"]}, ["a"]),
            ({"metadata.t": {"$in": [lambda t: t == 20]}}, ["a"]),
            ({"metadata.other": 1}, []),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                self.assertEqual(self.names(query), expected)

    def test_returns_the_given_objects(self):
        record = dorv.Asset(name="a")
        found = dorv.filter({"name": "a"}, [record, {"name": "a"}, {"name": "c"}])
        self.assertIs(found[0], record)
        self.assertEqual(len(found), 2)

    def test_faults(self):
        with self.assertRaisesRegex(dorv.DorvError, r"^Invalid search criteria \$in: 'x'\. Value must be list\.$"):
            dorv.filter({"name": {"$in": "x"}}, self.objects)
        with self.assertRaises(TypeError):
            dorv.filter({"name": "a"}, [5])
        with self.assertRaises(TypeError):
            dorv.filter([("name", "a")], self.objects)
        # A later faulty criterion only fails when an object passes the ones before it.
        self.assertEqual(self.names({"name": "zz", "x": {"$bad": 1}}), [])
        self.assertTrue(issubclass(dorv.DorvError, Exception))


class ProjectInProcess(ProjectTestCase):
    """DorvProject in this process; its working directory and environment
    are restored afterwards."""

    def setUp(self):
        super().setUp()
        self.open_in_this_process()

    def test_load_errors_are_python_errors(self):
        self.write("bad/_container.json", "{\"name\": ")
        with self.assertRaises(json.JSONDecodeError) as caught:
            dorv.DorvProject("bad")
        self.assertIn(self.path("bad/_container.json"), str(caught.exception))
        with self.assertRaises(FileNotFoundError):
            dorv.DorvProject("missing")
        os.makedirs(self.path("plain"))
        with self.assertRaisesRegex(dorv.DorvError, "^0 object file\\(s\\) found. Must have one and only one: " + re.escape(self.path("plain")) + "$"):
            dorv.DorvProject(self.path("plain"))

    def test_environment_kept_in_step_and_caller_recorded(self):
        self.container("P", {"name": "P"})
        project = dorv.DorvProject(dev_root="P")
        self.assertEqual(os.environ["DORV_ORIGINAL_DIR"], self.base)
        self.assertEqual(os.getcwd(), self.path("P"))
        asset = {"name": "n", "file": ""}
        self.assertEqual(project.add_asset(asset), self.path("P/n/n"))
        # Called from this test, run by the unittest runner: the outermost file frame.
        self.assertTrue(os.path.isabs(asset["creator"]))
        self.assertNotIn(os.sep + "dorv" + os.sep, asset["creator"])
        os.environ["DORV_SCRIPT_ID"] = "/scripts/s.py"
        asset = {"name": "m"}
        project.add_asset(asset)
        self.assertEqual(asset["creator"], "/scripts/s.py")
        self.assertEqual(repr(project), f"DorvProject(root={self.path('P')!r})")


class PackageFace(unittest.TestCase):
    def test_version_and_exports(self):
        self.assertRegex(PROJECT_VERSION, r"^\d+\.\d+\.\d+$")
        self.assertEqual(dorv.__version__, PROJECT_VERSION)
        for name in ("DorvProject", "filter", "Container", "Asset", "ScriptAssociation", "DorvError"):
            self.assertIn(name, dorv.__all__)

    def test_help_documents_every_method(self):
        text = pydoc.render_doc(dorv.DorvProject, renderer=pydoc.plaintext)
        for name in ("__init__", "find_container", "find_containers", "find_asset", "find_assets", "add_asset",
                     "dev_mode"):
            method = getattr(dorv.DorvProject, name)
            self.assertTrue(method.__doc__ and method.__doc__.strip(), name)
            self.assertIn(name, text)


if __name__ == "__main__":
    unittest.main()
