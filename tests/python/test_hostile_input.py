"""The package against input that used to crash it or leak an unhelpful
error: deep and self-containing values, queries whose predicates call back
into the project, several threads on one project, folder names and files
that are not UTF-8."""
import json
import os
import re
import threading
import time
import unittest

import dorv
from support import ProjectTestCase

LIMIT = 512


def nested_list(levels):
    value = 0
    for _ in range(levels):
        value = [value]
    return value


def nested_map(levels):
    value = 0
    for _ in range(levels):
        value = {"k": value}
    return value


def self_containing_list():
    loop = []
    loop.append(loop)
    return loop


def self_containing_map():
    loop = {}
    loop["k"] = loop
    return loop


class InProcess(ProjectTestCase):
    """A project P (Container with Assets a, tagged x, and b, tagged y) opened in this process;
    working directory and environment are restored afterwards."""

    def setUp(self):
        super().setUp()
        self.open_in_this_process()
        os.environ["DORV_SCRIPT_ID"] = "/scripts/s.py"
        self.container("P", {"name": "P"})
        self.asset("P/a", {"name": "a", "file": "a.csv", "tags": ["x"]})
        self.asset("P/b", {"name": "b", "file": "b.csv", "tags": ["y"]})

    def project(self):
        return dorv.DorvProject(self.path("P"))


class DeepValues(InProcess):
    def test_nesting_limit_both_ways(self):
        project = self.project()
        # Within the limit: through a project file and back.
        deep = {"name": "deep", "metadata": {"v": nested_list(100), "m": nested_map(100)}}
        project.add_asset(dict(deep))
        self.assertEqual(project.find_asset({"name": "deep"})["metadata"], deep["metadata"])
        # At the limit: into C++ and back as a record.
        for value in ({"v": nested_list(LIMIT - 1)}, nested_map(LIMIT)):
            self.assertEqual(dorv.Asset(metadata=value)["metadata"], value)
            self.assertEqual(dorv.filter({"x": 1}, [value]), [])
        too_deep = f"^Value nests deeper than {LIMIT} levels, the limit of JSON values$"
        cases = [
            # (label, value, message)
            ("list past the limit", nested_list(LIMIT + 1), too_deep),
            ("map past the limit", nested_map(LIMIT + 1), too_deep),
            ("very deep list", nested_list(100000), too_deep),
            ("list holding itself", self_containing_list(), "^Circular reference detected$"),
            ("map holding itself", self_containing_map(), "^Circular reference detected$"),
        ]
        for label, value, message in cases:
            with self.subTest(label):
                with self.assertRaisesRegex(ValueError, message):
                    project.add_asset({"name": "refused", "metadata": value})
                with self.assertRaisesRegex(ValueError, message):
                    dorv.Asset(metadata=value)
                with self.assertRaisesRegex(ValueError, message):
                    dorv.filter({"v": 1}, [{"v": value}])
        self.assertFalse(os.path.exists(self.path("P/refused")))

    def test_deep_criteria(self):
        project = self.project()
        cases = [
            ("list criterion past the limit", {"name": nested_list(LIMIT + 1)},
             f"^Value nests deeper than {LIMIT} levels, the limit of JSON values$"),
            ("list criterion holding itself", {"name": self_containing_list()},
             "^Circular reference detected in the search criterion of 'name'$"),
            ("operators holding themselves", {"name": {"$in": self_containing_list()}},
             "^Circular reference detected in the search criterion of 'name'$"),
        ]
        for label, query, message in cases:
            with self.subTest(label):
                with self.assertRaisesRegex(ValueError, message):
                    project.find_assets(query)
                with self.assertRaisesRegex(ValueError, message):
                    dorv.filter(query, [{"name": "a"}])


class ReentrantQueries(InProcess):
    def test_predicates_that_change_the_project(self):
        project = self.project()
        added = []

        def adds(value):  # the name b or its tag y
            added.append(project.add_asset({"name": f"new-{len(added)}"}))
            return value in ("b", "y")

        def replaces(name):
            project.add_asset({"name": name, "file": f"{name}.txt"})  # reloads the object being judged
            return True

        def finds(name):
            return bool(project.find_assets({"name": name})) and name == "a"

        cases = [
            # (label, find, query, names expected)
            ("add during find_assets", project.find_assets, {"name": adds}, ["b"]),
            ("add during a list criterion", project.find_assets, {"tags": [adds]}, ["b"]),
            ("add during find_asset", project.find_asset, {"name": adds}, "b"),
            ("replace during find_assets", project.find_assets, {"name": replaces}, ["a", "b"]),
            ("nested find", project.find_assets, {"name": finds}, ["a"]),
            ("add during find_containers", project.find_containers, {"name": adds}, []),
        ]
        for label, find, query, expected in cases:
            with self.subTest(label):
                # Enough Assets that the collection grows past its capacity.
                for i in range(20):
                    project.add_asset({"name": f"pad-{label}-{i}"})
                found = find(query)
                if isinstance(found, dorv.Asset):
                    names = found["name"]
                else:  # a and b come in the folder listing's order
                    names = sorted(f["name"] for f in found if f["name"] in ("a", "b"))
                self.assertEqual(names, expected)
        # What the predicates added is in the project afterwards.
        self.assertTrue(project.find_asset({"name": "new-0"}))
        self.assertEqual(project.find_asset({"name": "a"})["file"], self.path("P/a/a.txt"))


class Threads(InProcess):
    def test_threads_sharing_one_project(self):
        project = self.project()
        errors = []
        rounds = 40

        def work(number):
            try:
                for i in range(rounds):
                    # New Assets grow the collection, replaced ones reload in place.
                    project.add_asset({"name": f"t{number}-{i}", "tags": [str(number)]})
                    project.add_asset({"name": f"t{number}-0", "tags": [str(number)]})
                    project.find_assets({"tags": [str(number)]})
                    project.find_assets()
                    if i % 20 == 0:  # a predicate runs Python inside the project's lock
                        project.find_assets({"name": lambda name: name.startswith(f"t{number}")})
            except Exception as error:  # reported below, with the thread's number
                errors.append((number, error))

        threads = [threading.Thread(target=work, args=(n,)) for n in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(errors, [])
        for number in range(8):
            found = project.find_assets({"tags": [str(number)]})
            self.assertEqual(sorted(a["name"] for a in found), sorted(f"t{number}-{i}" for i in range(rounds)))


    def test_thread_adding_while_a_predicate_runs(self):
        # The predicate gives up the GIL while another thread adds Assets:
        # the adding waits for the find instead of growing the collection
        # under it.
        project = self.project()
        adder = threading.Thread(target=lambda: [project.add_asset({"name": f"late-{i}"}) for i in range(30)])

        def starts_adder(name):
            if not adder.is_alive() and adder.ident is None:
                adder.start()
            time.sleep(0.05)
            return True

        found = project.find_assets({"name": starts_adder})
        adder.join()
        self.assertEqual(sorted(a["name"] for a in found), ["a", "b"])
        self.assertEqual(len(project.find_assets({"name": re.compile("^late-")})), 30)

@unittest.skipUnless(os.name == "posix" and os.path.supports_unicode_filenames is False,
                     "needs a file system that takes any bytes as names")
class UndecodableNames(InProcess):
    """Folders whose names are not UTF-8 (Latin-1 'ü' as the byte 0xfc)."""

    def setUp(self):
        super().setUp()
        self.odd = os.fsdecode(b"m\xfcnchen")
        self.container(os.path.join("P", self.odd), {"name": "inner"})
        self.asset(os.path.join("P", self.odd, "c"), {"name": "c", "file": "c.csv"})

    def test_names_cross_as_python_os_functions_give_them(self):
        odd_dir = self.path("P", self.odd)
        project = dorv.DorvProject(odd_dir)  # root given with surrogate escapes
        self.assertEqual(project.root, odd_dir)
        whole = self.project()
        cases = [
            ("container id", lambda: whole.find_container({"name": "inner"})["_id"], odd_dir),
            ("child ids", lambda: whole.find_container({"name": "P"})["children"], [odd_dir]),
            ("asset file", lambda: whole.find_asset({"name": "c"})["file"], os.path.join(odd_dir, "c", "c.csv")),
            ("query by id", lambda: whole.find_container({"_id": odd_dir})["name"], "inner"),
            ("pattern on id", lambda: [c["name"] for c in whole.find_containers({"_id": re.compile("nchen$")})],
             ["inner"]),
            ("predicate on id", lambda: whole.find_asset({"parent": lambda p: p.endswith(self.odd)})["name"], "c"),
            ("asset added below it", lambda: whole.add_asset({"name": "n", "file": "n.csv"}, _id=self.odd + "/n"),
             os.path.join(odd_dir, "n", "n.csv")),
            ("filter of maps", lambda: [o["_id"] for o in dorv.filter({"_id": odd_dir}, [{"_id": odd_dir}])],
             [odd_dir]),
        ]
        for label, action, expected in cases:
            with self.subTest(label):
                self.assertEqual(action(), expected)
        self.assertTrue(os.path.isfile(os.path.join(os.fsencode(odd_dir), b"n", b"_asset.json")))

    def test_written_text_must_be_utf8(self):
        project = self.project()
        message = ("^Text '.*\\\\udcfc.*' holds a lone surrogate \\(an undecodable byte\\); "
                   "project files hold UTF-8 text only$")
        cases = [
            ("name", {"name": self.odd}, None),
            ("file", {"name": "x", "file": self.odd}, None),
            ("metadata value", {"name": "x", "metadata": {"k": self.odd}}, None),
            ("metadata key", {"name": "x", "metadata": {self.odd: 1}}, None),
            ("file taken from _id", {}, self.odd),
            ("record holding an odd id", project.find_container({"name": "inner"}), "from-record"),
        ]
        for label, asset, _id in cases:
            with self.subTest(label):
                with self.assertRaisesRegex(ValueError, message):
                    project.add_asset(asset, _id)
        self.assertEqual(sorted(os.listdir(self.path("P"))), sorted(["_container.json", "a", "b", self.odd]))

    def test_error_messages_and_environment(self):
        project = self.project()
        with self.assertRaises(dorv.DorvError) as caught:
            project.add_asset({"name": "c", "file": "c.csv"}, _id=self.odd + "/c", overwrite=False)
        # Messages are printable: undecodable bytes show as escapes.
        self.assertEqual(str(caught.exception), "Object m\\xfcnchen/c already exists.")
        with self.assertRaises(FileNotFoundError) as caught:
            dorv.DorvProject(self.path(self.odd))
        self.assertEqual(caught.exception.filename, self.path(self.odd))
        os.environb[b"DORV_CONTAINER_ID"] = os.fsencode(self.path("P", self.odd))
        self.assertEqual(dorv.DorvProject().root, self.path("P", self.odd))


class UndecodableFiles(InProcess):
    """Project files holding bytes that are not UTF-8: errors name the file."""

    def test_errors_name_the_file(self):
        latin1 = '{"name": "m\xfcnchen"}'.encode("latin-1")
        cases = [
            ("Container file", "P/_container.json"),
            ("Asset file", "P/a/_asset.json"),
            ("scripts file", "P/_scripts.json"),
        ]
        for label, relative in cases:
            with self.subTest(label):
                path = self.path(relative)
                kept = None
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        kept = f.read()
                with open(path, "wb") as f:
                    f.write(latin1 if label != "scripts file" else b'[{"script": "m\xfc.py"}]')
                try:
                    with self.assertRaises(json.JSONDecodeError) as caught:
                        self.project()
                    self.assertIn(path, str(caught.exception))
                    self.assertIn("ill-formed UTF-8", str(caught.exception))
                finally:
                    if kept is None:
                        os.remove(path)
                    else:
                        with open(path, "wb") as f:
                            f.write(kept)

    def test_note_that_is_not_utf8_has_no_content(self):
        self.write("P/a/_notes/ok.txt", "fine")
        with open(self.path("P/a/_notes/latin1.txt"), "wb") as f:
            f.write(b"m\xfcnchen")
        notes = {n["title"]: n["content"] for n in self.project().find_asset({"name": "a"})["notes"]}
        self.assertEqual(notes, {"ok": "fine", "latin1": None})

if __name__ == "__main__":
    unittest.main()
