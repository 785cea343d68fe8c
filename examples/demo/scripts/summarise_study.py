"""Writes the study-wide table of site means as a "Study summary" Asset."""
import dorv

project = dorv.DorvProject()
study = project.find_container()
sites = project.find_assets({"name": "Site summary"})

path = project.add_asset({"name": "Study summary", "type": "summary", "file": "sites.csv"}, "summary")
with open(path, "w") as f:
    f.write("site,mean\n")
    for site in sorted(sites, key=lambda a: a["metadata"]["site"]):
        f.write(f"{site['metadata']['site']},{site['metadata']['mean']}\n")
print(f"{study['name']}: {len(sites)} site(s) summarised in {path}")
