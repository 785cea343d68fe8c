"""`python -m dorv_cli` is the dorv program: same output, report and status."""
import subprocess
import unittest

from support import DORV_EXE, PROJECT_VERSION, ProjectTestCase


class ModuleMatchesProgram(ProjectTestCase):
    def setUp(self):
        super().setUp()
        self.container("R", {"name": "R"}, scripts=[{"script": "fails.py"}])
        self.container("R/C", {"name": "C"}, scripts=[{"script": "../ok.py"}])
        self.write("R/ok.py", "print('ok ran')\n")
        self.write("R/fails.py", "import sys\nsys.stderr.write('bad input\\n')\nsys.exit(3)\n")

    def both(self, *args):
        program = self.run_process([DORV_EXE, *args])
        module = self.run_process(["python", "-m", "dorv_cli", *args])
        return program, module

    def assertSameRun(self, program, module):
        self.assertEqual(module.returncode, program.returncode)
        self.assertEqual(module.stdout, program.stdout)
        self.assertEqual(module.stderr, program.stderr)

    def test_failure_report_and_status(self):
        program, module = self.both("run", "-r", "R")
        self.assertEqual(program.returncode, 1)
        self.assertIn("subprocess.CalledProcessError: Command '[" + self.path("R") + '] python "'
                      + self.path("R/fails.py") + '"', program.stderr)
        self.assertIn("bad input", program.stderr)
        self.assertTrue(program.stderr.rstrip().endswith("returned non-zero exit status 3."), program.stderr)
        self.assertSameRun(program, module)

    def test_version_is_the_project_version(self):
        program, module = self.both("--version")
        self.assertEqual(program.stdout, f"dorv {PROJECT_VERSION}\n")
        self.assertSameRun(program, module)

    def test_other_failures_options_and_success(self):
        for args in (["run", "-r", "missing"], ["run", "-r", "R", "--multithread", "x"], ["--version"],
                     ["run", "-r", "R/C"], ["run", "-r", "R", "--ignore-errors"], ["nonsense"],
                     ["run", "-r", "R/C", "--warm", "--preload", "json"], ["run", "-r", "R", "--preload", "json"]):
            with self.subTest(args=args):
                self.assertSameRun(*self.both(*args))

    def test_warm_runs_report_as_plain_runs(self):
        plain = self.run_process([DORV_EXE, "run", "-r", "R"])
        for runner in ([DORV_EXE], ["python", "-m", "dorv_cli"]):
            with self.subTest(runner=runner):
                warm = self.run_process([*runner, "run", "-r", "R", "--warm"])
                self.assertEqual((warm.returncode, warm.stdout, warm.stderr),
                                 (plain.returncode, plain.stdout, plain.stderr))


if __name__ == "__main__":
    unittest.main()


class ConcurrentEditors(ProjectTestCase):
    def test_script_edits_from_eight_processes_all_land(self):
        self.container("R", {"name": "R"})
        self.container("R/C", {"name": "C"})
        scripts = [self.write(f"R/scripts/s{i}.py", "") for i in range(8)]
        editors = [subprocess.Popen(["python", "-m", "dorv_cli", "scripts", "add", self.path("R/C"), script],
                                    cwd=self.base, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                   for script in scripts]
        for editor in editors:
            _, err = editor.communicate(timeout=120)
            self.assertEqual(editor.returncode, 0, err)
        listed = sorted(entry["script"] for entry in self.read_json(self.path("R/C/_scripts.json")))
        self.assertEqual(listed, sorted(f"root:/scripts/s{i}.py" for i in range(8)))
