"""Summarises one day's readings into a "Day summary" Asset."""
import csv
import json

import dorv

project = dorv.DorvProject()
day = project.find_container()
readings = project.find_asset({"name": "Readings", "parent": day["_id"]})

with open(readings["file"], newline="") as f:
    values = [float(row["temperature"]) for row in csv.DictReader(f)]

summary = {
    "date": day["metadata"]["date"],
    "site": day["metadata"]["site"],
    "count": len(values),
    "mean": round(sum(values) / len(values), 3),
    "min": min(values),
    "max": max(values),
}
path = project.add_asset(
    {"name": "Day summary", "type": "summary", "file": "summary.json", "metadata": {"mean": summary["mean"]}},
    "summary",
)
with open(path, "w") as f:
    json.dump(summary, f, indent=4)
