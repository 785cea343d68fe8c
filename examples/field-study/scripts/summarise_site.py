"""Combines the day summaries below a site into a "Site summary" Asset."""
import json

import dorv

project = dorv.DorvProject()
site = project.find_container()
days = project.find_assets({"name": "Day summary"})

means = [day["metadata"]["mean"] for day in days]
summary = {
    "site": site["metadata"]["site"],
    "days": len(means),
    "mean": round(sum(means) / len(means), 3) if means else None,
}
path = project.add_asset(
    {"name": "Site summary", "type": "summary", "file": "summary.json", "metadata": {"mean": summary["mean"]}},
    "summary",
)
with open(path, "w") as f:
    json.dump(summary, f, indent=4)
