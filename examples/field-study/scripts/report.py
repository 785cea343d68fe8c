"""Writes the study's report from the site comparison."""
import json

import dorv

project = dorv.DorvProject()
study = project.find_container()
comparison = project.find_asset({"name": "Site comparison"})

with open(comparison["file"]) as f:
    ranking = json.load(f)
lines = [f"# {study['name']}", ""]
lines += [f"- {entry['site']}: mean {entry['mean']} {study['metadata']['unit']}" for entry in ranking]
path = project.add_asset({"name": "Report", "type": "report", "file": "report.md"}, "report")
with open(path, "w") as f:
    f.write("\n".join(lines) + "\n")
