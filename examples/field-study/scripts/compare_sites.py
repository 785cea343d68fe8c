"""Ranks the sites by their mean temperature into a "Site comparison" Asset."""
import json

import dorv

project = dorv.DorvProject()
sites = project.find_assets({"name": "Site summary"})

ranking = sorted(
    ({"site": site["metadata"].get("site"), "mean": site["metadata"]["mean"]} for site in sites),
    key=lambda entry: entry["mean"],
    reverse=True,
)
path = project.add_asset(
    {"name": "Site comparison", "type": "comparison", "file": "comparison.json"},
    "comparison",
)
with open(path, "w") as f:
    json.dump(ranking, f, indent=4)
