"""The installed package's metadata: the licence that goes with the compiled
library, and where the project lives."""
from importlib import metadata


def test_licence_and_addresses():
    meta = metadata.metadata("morvek")
    assert meta["License-File"] == "LICENSE"
    assert meta["Home-page"] and meta.get_all("Project-URL")
    licence = [f for f in metadata.files("morvek") if f.name == "LICENSE"]
    assert licence and "Permission is hereby granted" in licence[0].read_text()
