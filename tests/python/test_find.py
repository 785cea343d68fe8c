"""`dorv find QUERY` finds what `find_assets` and `find_containers` find for the same query."""
import json
import subprocess
import unittest

import dorv

from support import DORV_EXE, ProjectTestCase


class FindMatchesTheStore(ProjectTestCase):
    # A study of two sites; metadata is inherited, tags are lists, one name holds a tab and a line feed.
    def setUp(self):
        super().setUp()
        self.container("S", {"name": "Study", "type": "study", "metadata": {"unit": "C"}})
        self.container("S/north", {"name": "North", "type": "site", "tags": ["coastal", "field"],
                                   "metadata": {"site": "north", "depth": 3}})
        self.container("S/south", {"name": "South", "type": "site", "tags": ["field"],
                                   "metadata": {"site": "south", "depth": 7}})
        self.container("S/north/day-1", {"name": "Day 1", "type": "day"})
        for folder, content in {
            "S/north/day-1/raw": {"name": "Raw 1", "type": "raw", "file": "r.csv"},
            "S/north/summary": {"name": "Summary\tnorth\nfinal", "type": "summary", "file": "s.json",
                                "metadata": {"depth": [1, 2]}},
            "S/south/raw": {"name": "Raw 2", "type": "raw", "file": "r.csv", "tags": ["checked"]},
            "S/overview": {"name": "Overview", "type": "summary", "file": "o.json"},
            "S/south/odd\tfolder": {"name": "Odd", "type": "raw", "file": "r.csv"},
        }.items():
            self.asset(folder, content)
        self.open_in_this_process()
        self.project = dorv.DorvProject(self.path("S"))

    def find(self, *args):
        return self.run_process([DORV_EXE, "find", "-r", self.path("S"), *args])

    def test_queries_find_what_the_python_package_finds(self):
        queries = [
            {},
            {"type": "raw"},
            {"type": "raw", "metadata.site": {"$in": ["north"]}},
            {"metadata.site": {"$in": ["north", "south"]}},
            {"metadata.unit": "C", "type": "summary"},
            {"metadata.depth": {"$eq": 7}},
            {"metadata.depth": {"$in": [1]}},
            {"tags": ["field"]},
            {"tags": {"$in": ["coastal", "checked"]}},
            {"name": "Summary\tnorth\nfinal"},
            {"metadata.nothing": "x"},
            {"type": {"$in": []}},
        ]
        for query in queries:
            for option, find in (("--assets", self.project.find_assets),
                                 ("--containers", self.project.find_containers)):
                with self.subTest(query=query, option=option):
                    completed = self.find(json.dumps(query), option, "-0")
                    self.assertSucceeded(completed)
                    found = completed.stdout.split("\0")
                    self.assertEqual(found.pop(), "")
                    self.assertEqual(found, [record["_id"] for record in find(query)])

    def test_both_kinds_containers_first_and_assets_by_default(self):
        query = json.dumps({"metadata.site": "north"})
        both = self.find(query, "--containers", "--assets")
        self.assertSucceeded(both)
        expected = [r["_id"] for r in self.project.find_containers({"metadata.site": "north"})]
        expected += [r["_id"] for r in self.project.find_assets({"metadata.site": "north"})]
        self.assertEqual(both.stdout.splitlines(), expected)
        self.assertEqual(self.find(query).stdout.splitlines(),
                         [r["_id"] for r in self.project.find_assets({"metadata.site": "north"})])

    def test_ids_keep_one_per_line_and_are_whole_after_nul(self):
        query = json.dumps({"name": "Odd"})
        self.assertEqual(self.find(query).stdout, self.path("S/south/odd\\tfolder") + "\n")
        self.assertEqual(self.find(query, "-0").stdout, self.path("S/south/odd\tfolder") + "\0")

    def test_json_holds_the_records_as_tree_json_does(self):
        completed = self.find(json.dumps({"type": "raw"}), "--json")
        self.assertSucceeded(completed)
        document = json.loads(completed.stdout)
        self.assertEqual(list(document), ["version", "assets"])
        self.assertEqual(document["version"], 1)
        tree = json.loads(self.run_process([DORV_EXE, "tree", "-r", self.path("S"), "--json"]).stdout)
        self.assertEqual(document["assets"], [a for a in tree["assets"] if a["type"] == "raw"])
        both = json.loads(self.find("{}", "--json", "--containers", "--assets").stdout)
        self.assertEqual(list(both), ["version", "containers", "assets"])
        self.assertEqual(both["containers"], tree["containers"])

    def test_format_prints_columns_with_controls_escaped(self):
        completed = self.find(json.dumps({"type": "summary"}), "--format",
                              r"{name}\t{metadata.site}\t{metadata.depth}|{{x}}")
        self.assertSucceeded(completed)
        self.assertEqual(completed.stdout, "Overview\t\t|{x}\nSummary\\tnorth\\nfinal\tnorth\t[1,2]|{x}\n")

    def test_bad_queries_and_fields_are_usage_errors_naming_them(self):
        for args, said in (
            (["{\"type\": "], "QUERY is not JSON"),
            (["[\"raw\"]"], "QUERY must be a JSON object"),
            (["{\"metadata.depth\": {\"$gt\": 3}}"], "unknown operator '$gt' under 'metadata.depth'"),
            (["{\"metadata\": {\"site\": \"north\"}}"], "'metadata.site' names a key inside 'metadata'"),
            (["{\"type\": {\"$in\": \"raw\"}}"], "'$in' under 'type' takes a list"),
            (["{}", "--format", "{name} {nope}"], "unknown field 'nope'"),
            (["{}", "--format", "{name"], "never closed"),
        ):
            with self.subTest(args=args):
                completed = self.find(*args)
                self.assertEqual(completed.returncode, 2)
                self.assertEqual(completed.stdout, "")
                self.assertIn(said, completed.stderr)
                as_json = self.find(*args, "--json") if "--format" not in args else None
                if as_json:
                    self.assertEqual(as_json.returncode, 2)
                    self.assertEqual(json.loads(as_json.stderr)["error"], "UsageError")

    def test_the_project_of_the_current_folder(self):
        completed = self.run_process([DORV_EXE, "find", json.dumps({"type": "raw"}), "-0"], cwd=self.path("S"))
        self.assertSucceeded(completed)
        self.assertEqual(completed.stdout.split("\0")[:-1],
                         [r["_id"] for r in self.project.find_assets({"type": "raw"})])


if __name__ == "__main__":
    unittest.main()
