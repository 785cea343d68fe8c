"""Summarises one day's readings into a "Day summary" Asset."""
import csv
import json

import dorv

project = dorv.DorvProject()
day = project.find_container()
readings = project.find_asset({"name": "Readings", "parent": day["_id"]})

with open(readings["file"], newline="") as f:
    rows = list(csv.DictReader(f))
temperatures = [float(row["temperature"]) for row in rows]
summary = {
    "site": day["metadata"]["site"],
    "date": day["metadata"]["date"],
    "count": len(rows),
    "mean": round(sum(temperatures) / len(temperatures), 3),
    "min": min(temperatures),
    "max": max(temperatures),
}
path = project.add_asset(
    {"name": "Day summary", "type": "summary", "file": "summary.json", "metadata": {"mean": summary["mean"]}},
    "summary",
)
with open(path, "w") as f:
    json.dump(summary, f, indent=4)
