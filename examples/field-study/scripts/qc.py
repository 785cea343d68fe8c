"""Refuses a day whose readings are missing or outside the logger's range."""
import csv
import sys

import dorv

project = dorv.DorvProject()
day = project.find_container()
readings = project.find_asset({"name": "Readings", "parent": day["_id"]})
if readings is None:
    sys.exit(f"{day['name']}: no Readings asset")

with open(readings["file"], newline="") as f:
    values = [float(row["temperature"]) for row in csv.DictReader(f)]
bad = [v for v in values if not -5.0 <= v <= 45.0]
if not values or bad:
    sys.exit(f"{day['name']}: readings out of range: {bad or 'none found'}")
