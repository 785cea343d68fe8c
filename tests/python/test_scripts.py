"""Scripts started by `dorv run`, and run by hand, using the dorv package."""
import json
import os
import re
import unittest

from support import ProjectTestCase

UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


class StartedByDorvRun(ProjectTestCase):
    """Project R with child C (Asset a1, child D with Asset b, D's child F
    with Asset f); the script under test runs on C. Single entries per
    folder, so the order of discovery is fixed."""

    def setUp(self):
        super().setUp()
        self.root = self.path("R")
        self.c = self.path("R", "C")
        self.result = self.path("result.json")
        self.container("R", {"name": "R", "metadata": {"site": "north", "t": 20}})
        self.asset("R/C/a1", {"name": "a1", "file": "a1.csv", "tags": ["x", "y", "z"], "metadata": {"t": [20, 25, 30]}})
        self.container("R/C/D", {"name": "D", "metadata": {"site": "south", "t": 30}})
        self.asset("R/C/D/b", {"name": "b", "file": "../b.csv", "tags": ["x"]})
        self.container("R/C/D/F", {"name": "F"})
        self.asset("R/C/D/F/f", {"name": "f", "file": "root:/data/f.csv", "metadata": {"t": 25}})

    def run_on_c(self, body):
        self.script("R/scripts/under_test.py", body, result=self.result)
        self.container("R/C", {"name": "C", "colour": "red"}, scripts=[{"script": "root:/scripts/under_test.py"}])
        completed = self.dorv_run(self.root)
        self.assertSucceeded(completed)
        return self.read_json(self.result)

    def test_own_container_and_asset_order(self):
        out = self.run_on_c("""
            project = dorv.DorvProject()
            own = project.find_container()
            out["root"] = project.root
            out["cwd"] = os.getcwd()
            out["original"] = os.environ["DORV_ORIGINAL_DIR"]
            out["dev_mode"] = dorv.DorvProject.dev_mode()
            out["own"] = own.to_json()
            out["kinds"] = [type(own).__name__, type(own["scripts"][0]).__name__]
            out["has_colour"] = "colour" in own
            out["assets"] = [a["_id"] for a in project.find_assets()]
            out["files"] = [a["file"] for a in project.find_assets()]
            out["containers"] = [c["_id"] for c in project.find_containers()]
        """)
        self.assertEqual(out["root"], self.c)
        self.assertEqual(out["cwd"], self.c)
        self.assertEqual(out["original"], self.base)  # where dorv run was started
        self.assertFalse(out["dev_mode"])
        own = out["own"]
        self.assertEqual(own["_id"], self.c)
        self.assertIsNone(own["parent"])  # the script's database starts at C
        self.assertEqual(own["children"], [self.path("R/C/D")])
        self.assertEqual(own["assets"], [self.path("R/C/a1")])
        self.assertEqual(own["scripts"], [{"script": self.path("R/scripts/under_test.py"), "priority": 0,
                                           "autorun": True}])
        self.assertEqual(own["metadata"], {"site": "north", "t": 20})
        self.assertEqual(out["kinds"], ["Container", "ScriptAssociation"])
        self.assertFalse(out["has_colour"])
        self.assertEqual(out["assets"], [self.path("R/C/a1"), self.path("R/C/D/b"), self.path("R/C/D/F/f")])
        self.assertEqual(out["files"], [self.path("R/C/a1/a1.csv"), self.path("R/C/D/b.csv"),
                                        self.path("R/data/f.csv")])
        self.assertEqual(out["containers"], [self.c, self.path("R/C/D"), self.path("R/C/D/F")])

    def test_queries_of_every_kind(self):
        out = self.run_on_c("""
            project = dorv.DorvProject()
            names = lambda query: [a["name"] for a in project.find_assets(query)]
            out["value"] = names({"name": "b"})
            out["dot_path"] = names({"metadata.site": "south"})
            out["list"] = names({"tags": ["y", "x"]})
            out["in"] = names({"metadata.t": {"$in": [20, 25]}})
            out["eq"] = names({"metadata.t": {"$eq": 30}})
            out["empty_operators"] = names({"name": {}})
            out["lambda"] = names({"metadata.t": lambda t: isinstance(t, int) and t > 26})
            out["pattern"] = names({"file": re.compile(r"/[bf]\\.CSV$", re.IGNORECASE)})
            out["two_criteria"] = names({"tags": ["x"], "name": re.compile("^b")})
            out["missing_key"] = names({"metadata.nothing": None})
            out["containers"] = [c["name"] for c in project.find_containers({"children": [project.root + "/D/F"]})]
            out["find_one"] = project.find_asset({"name": {"$in": ["f", "b"]}})["name"]
            out["none"] = project.find_asset({"name": "nothing"})
            errors = {}
            for label, query in [("in_not_list", {"name": {"$in": 5}}), ("operator", {"name": {"$gt": 1}}),
                                 ("pattern_on_list", {"tags": re.compile("x")}),
                                 ("lambda_raises", {"name": lambda n: 1 / 0})]:
                try:
                    project.find_assets(query)
                except Exception as e:
                    errors[label] = [type(e).__name__, str(e)]
            out["errors"] = errors
        """)
        self.assertEqual(out["value"], ["b"])
        self.assertEqual(out["dot_path"], ["b", "f"])  # inherited metadata counts
        self.assertEqual(out["list"], ["a1"])
        self.assertEqual(out["in"], ["a1", "f"])  # a list value must hold every element
        self.assertEqual(out["eq"], ["b"])
        self.assertEqual(out["empty_operators"], ["a1", "b", "f"])
        self.assertEqual(out["lambda"], ["b"])
        self.assertEqual(out["pattern"], ["b", "f"])
        self.assertEqual(out["two_criteria"], ["b"])
        self.assertEqual(out["missing_key"], [])
        self.assertEqual(out["containers"], ["D"])
        self.assertEqual(out["find_one"], "b")
        self.assertIsNone(out["none"])
        errors = out["errors"]
        self.assertEqual(errors["in_not_list"], ["DorvError", "Invalid search criteria $in: 5. Value must be list."])
        self.assertEqual(errors["operator"], ["DorvError", "Invalid search operator $gt"])
        self.assertEqual(errors["pattern_on_list"][0], "TypeError")
        self.assertEqual(errors["lambda_raises"][0], "ZeroDivisionError")

    def test_add_asset(self):
        out = self.run_on_c("""
            project = dorv.DorvProject()
            fit = {"type": "result", "name": "fit", "file": "fit.csv"}
            out["path"] = project.add_asset(fit)
            out["changed_in_place"] = fit
            out["script_id"] = os.environ["DORV_SCRIPT_ID"]
            out["found"] = project.find_asset({"name": "fit"})["file"]
            out["data_file_exists"] = os.path.exists(out["path"])
            try:
                project.add_asset({"name": "fit", "file": "other.csv"}, overwrite=False)
            except dorv.DorvError as e:
                out["refused"] = str(e)
            out["replaced"] = project.add_asset({"name": "fit", "file": "fit2.csv"}, overwrite=True)
            empty = {}
            out["uuid_path"] = project.add_asset(empty)
            out["uuid"] = empty["file"]
            out["by_id"] = project.add_asset({"name": "n"}, "D/named")
        """)
        script_id = self.path("R/scripts/under_test.py")
        self.assertEqual(out["script_id"], script_id)
        self.assertEqual(out["path"], self.path("R/C/fit/fit.csv"))
        self.assertEqual(out["changed_in_place"], {"type": "result", "name": "fit", "file": "fit.csv",
                                                   "creator_type": "script", "creator": script_id})
        self.assertEqual(out["found"], out["path"])
        self.assertFalse(out["data_file_exists"])
        self.assertEqual(out["refused"], "Object fit already exists.")
        # The second write replaced the whole file, in the caller's key order.
        self.assertEqual(out["replaced"], self.path("R/C/fit/fit2.csv"))
        self.assertEqual(self.read_text(self.path("R/C/fit/_asset.json")),
                         '{\n    "name": "fit",\n    "file": "fit2.csv",\n    "creator_type": "script",\n'
                         '    "creator": ' + json.dumps(script_id) + "\n}")
        self.assertRegex(out["uuid"], UUID)
        self.assertEqual(out["uuid_path"], self.path("R/C", out["uuid"], out["uuid"]))
        self.assertEqual(list(self.read_json(self.path("R/C", out["uuid"], "_asset.json"))),
                         ["file", "creator_type", "creator"])
        # Without a file, the file is named by the whole _id too.
        self.assertEqual(out["by_id"], self.path("R/C/D/named/D/named"))


class RunByHand(ProjectTestCase):
    """Scripts started as `python script.py` from a start folder S, without
    the evaluators' variables (development mode)."""

    def setUp(self):
        super().setUp()
        self.start = self.path("S")
        os.makedirs(self.start)
        self.container("P", {"name": "P"})
        self.container("P/C", {"name": "C"})
        self.container("P/C/D", {"name": "D"})
        self.result = self.path("result.json")

    def run_by_hand(self, body, env=None):
        script = self.script("scripts/by_hand.py", body, result=self.result)
        return self.run_process(["python", script], cwd=self.start, env=env)

    def test_without_root_or_dev_root(self):
        completed = self.run_by_hand("dorv.DorvProject()")
        self.assertNotEqual(completed.returncode, 0)
        self.assertTrue(completed.stderr.rstrip().endswith(
            "dorv.DorvError: Root Container not passed and DORV_CONTAINER_ID not set."), completed.stderr)

    def test_dev_root_and_relative_roots(self):
        self.write("scripts/helper.py", "def add(project):\n    return project.add_asset({'name': 'h'})\n")
        completed = self.run_by_hand("""
            out["dev_mode"] = dorv.DorvProject.dev_mode()
            first = dorv.DorvProject(dev_root="../P/C")
            out["first"] = [first.root, os.getcwd(), os.environ["DORV_ORIGINAL_DIR"]]
            # The working directory is now P/C; relative roots still start from S.
            second = dorv.DorvProject("../P/C/D", dev_root="../P")
            out["second"] = [second.root, os.getcwd(), os.environ["DORV_ORIGINAL_DIR"]]
            third = dorv.DorvProject(dev_root="../P")
            out["third"] = third.root
            # Run by hand, creator is the calling script, also through a helper module.
            sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
            import helper
            helper.add(third)
            out["creator"] = third.find_asset({"name": "h"})["creator"]
            out["script"] = os.path.abspath(__file__)
        """)
        self.assertSucceeded(completed)
        out = self.read_json(self.result)
        self.assertTrue(out["dev_mode"])
        self.assertEqual(out["first"], [self.path("P/C"), self.path("P/C"), self.start])
        self.assertEqual(out["second"], [self.path("P/C/D"), self.path("P/C/D"), self.start])
        self.assertEqual(out["third"], self.path("P"))
        self.assertEqual(out["creator"], self.path("scripts/by_hand.py"))
        self.assertEqual(out["script"], out["creator"])

    def test_container_id_wins_over_dev_root(self):
        env = dict(self.env, DORV_CONTAINER_ID=self.path("P/C/D"))
        completed = self.run_by_hand("""
            out["root"] = dorv.DorvProject(dev_root="../P").root
            out["dev_mode"] = dorv.DorvProject.dev_mode()
        """, env=env)
        self.assertSucceeded(completed)
        self.assertEqual(self.read_json(self.result), {"root": self.path("P/C/D"), "dev_mode": False})


if __name__ == "__main__":
    unittest.main()
