"""A model in a store has a URL for its name; see tests/remote/with_store.cpp."""
import os
import unittest

import orqmodel
from support import WING_BOX, Case, add_plate

STORE = os.environ["ORQ_TEST_STORE"]


def url(name):
    return f"{STORE}&model=python-{os.getpid()}-{name}"


class Store(Case):
    def test_what_one_cache_writes_another_reads(self):
        path = url("plate")
        with orqmodel.create(path) as m, m.transaction():
            add_plate(m)
            m.fields.add("T", [7.0, 8.0], step="Hold", time=3.0, on="element")
        os.environ["XDG_CACHE_HOME"] = str(self.folder)
        with orqmodel.open(path) as m:
            self.assertEqual(len(m.nodes), 6)
            self.assertEqual(m.fields["T"][0].tolist(), [[7.0], [8.0]])
            self.assertEqual(m.verify(), [])
        with orqmodel.open(path, "r+") as m, m.transaction():
            m.fields.add("T", [9.0, 9.5], step="Hold", time=4.0, on="element")
        with orqmodel.open(path) as m:
            self.assertEqual(m.fields["T"][-1].tolist(), [[9.0], [9.5]])

    def test_files_are_converted_into_it(self):
        path = url("wing")
        orqmodel.convert(WING_BOX, path)
        with orqmodel.open(path) as m:
            self.assertEqual(m.verify(), [])
            self.assertGreater(len(m.nodes), 100)
        there, here = self.folder / "there.vtu", self.folder / "here.vtu"
        orqmodel.convert(path, there)
        orqmodel.convert(self.wing_box_without_layup(), here)
        self.assertEqual(there.read_bytes(), here.read_bytes())

    def wing_box_without_layup(self):
        path = self.folder / "wing_box.orq"
        orqmodel.convert(WING_BOX, path)
        return path

    def test_failures_are_those_of_the_library(self):
        with self.assertRaisesRegex(OSError, "no such model"):
            orqmodel.open(url("none"))
        with self.assertRaisesRegex(ValueError, "password"):
            orqmodel.open("postgresql://u:secret@host/db?model=m")


if __name__ == "__main__":
    unittest.main()
