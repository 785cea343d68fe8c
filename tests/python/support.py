"""Throw-away projects, and running scripts the way Dorv runs them."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

DORV_EXE = os.environ.get("DORV_EXE", "dorv")
# The interpreter the module was built for; scripts find it as `python`.
PYTHON = os.environ.get("DORV_TEST_PYTHON", sys.executable)
# The project version of the build under test (CMakeLists.txt is the one place it is written).
PROJECT_VERSION = os.environ.get("DORV_PROJECT_VERSION", "")
DORV_VARIABLES = ("DORV_CONTAINER_ID", "DORV_SCRIPT_ID", "DORV_ORIGINAL_DIR")


def _restore(cwd, saved):
    os.chdir(cwd)
    for k, v in saved.items():
        if v is None:
            os.environ.pop(k, None)
        else:
            os.environ[k] = v


class ProjectTestCase(unittest.TestCase):
    """A temporary folder (canonical path: ids are normalised paths) with a
    `bin` folder whose `python` is the test interpreter, first on the PATH of
    every process the test starts."""

    def setUp(self):
        self.base = os.path.realpath(tempfile.mkdtemp(prefix="dorv-python-test-"))
        self.addCleanup(shutil.rmtree, self.base, ignore_errors=True)
        bin_dir = self.path("bin")
        os.makedirs(bin_dir)
        os.symlink(PYTHON, os.path.join(bin_dir, "python"))
        self.env = {k: v for k, v in os.environ.items() if k not in DORV_VARIABLES}
        self.env["PATH"] = bin_dir + os.pathsep + self.env.get("PATH", "")
        self.env["PYTHONDONTWRITEBYTECODE"] = "1"

    def path(self, *parts):
        return os.path.join(self.base, *parts)

    def write(self, relative, text):
        path = self.path(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def container(self, relative, content=None, scripts=None):
        self.write(os.path.join(relative, "_container.json"), json.dumps(content or {}))
        if scripts is not None:
            self.write(os.path.join(relative, "_scripts.json"), json.dumps(scripts))

    def asset(self, relative, content):
        self.write(os.path.join(relative, "_asset.json"), json.dumps(content))

    def script(self, relative, body, result=None):
        """Writes a script; with `result`, the script's dict `out` is written
        there as JSON at its end."""
        text = "import json, os, re, sys\nimport dorv\nout = {}\n" + textwrap.dedent(body)
        if result is not None:
            text += f"\nwith open({result!r}, 'w') as f:\n    json.dump(out, f)\n"
        return self.write(relative, text)

    def run_process(self, args, cwd=None, env=None):
        return subprocess.run(args, cwd=cwd or self.base, env=env or self.env, capture_output=True, text=True,
                              timeout=120)

    def dorv_run(self, root, *options, cwd=None):
        return self.run_process([DORV_EXE, "run", "-r", root, *options], cwd=cwd)

    def read_json(self, path):
        with open(path) as f:
            return json.load(f)

    def read_text(self, path):
        with open(path) as f:
            return f.read()

    def assertSucceeded(self, completed):
        self.assertEqual(completed.returncode, 0, completed.stdout + completed.stderr)

    def open_in_this_process(self):
        """For tests that open projects in this process: clears the Dorv
        variables and enters the base folder; both come back afterwards."""
        saved = {k: os.environ.get(k) for k in DORV_VARIABLES}
        self.addCleanup(_restore, os.getcwd(), saved)
        for k in DORV_VARIABLES:
            os.environ.pop(k, None)
        os.chdir(self.base)
