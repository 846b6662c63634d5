"""The module installed by cmake --install, and its stub beside it."""

import ast
import os
import re
import subprocess
import sys

import icosphere
from conftest import BUILD_DIR


def test_installed_module_imports_in_a_fresh_interpreter(folder):
    prefix = folder / "prefix"
    subprocess.run(["cmake", "--install", BUILD_DIR, "--component", "Python", "--prefix", prefix],
                   check=True, capture_output=True)
    site = prefix / "lib" / "python3" / "dist-packages"
    assert sorted(p.name for p in site.iterdir())[1:] == ["icosphere.pyi"]
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    done = subprocess.run([sys.executable, "-c", "import icosphere; m = icosphere.mesh(2, smooth=True); "
                           "print(icosphere.__file__, m.vertex_count, m.positions.sum(axis=0).round(3))"],
                          env=env, capture_output=True, text=True, cwd=folder)
    assert done.returncode == 0, done.stderr
    path, count = done.stdout.split()[:2]
    assert path.startswith(str(site)) and count == "205"


def stub_signatures():
    stub = ast.parse(open(os.path.join(os.path.dirname(icosphere.__file__), "icosphere.pyi")).read())
    return {f.name: [a.arg for a in f.args.args + f.args.kwonlyargs] for f in stub.body if isinstance(f, ast.FunctionDef)}


def test_stub_matches_the_module():
    stub = stub_signatures()
    functions = {n for n in dir(icosphere) if callable(getattr(icosphere, n)) and not n[0].isupper() and not n.startswith("_")}
    assert set(stub) == functions
    for name, parameters in stub.items():
        # pybind11 puts the signature first in the docstring: name(a, b, *, c=...) -> ...
        first = getattr(icosphere, name).__doc__.splitlines()[0]
        names = re.findall(r"(\w+)(?:: [^,=)]+)?(?:=[^,)]*)?[,)]", first[first.index("(") + 1:first.index(")") + 1])
        assert names == parameters, (name, first)
    members = {n for n in dir(icosphere.Mesh) if not n.startswith("_")}
    tree = ast.parse(open(os.path.join(os.path.dirname(icosphere.__file__), "icosphere.pyi")).read())
    mesh = next(c for c in tree.body if isinstance(c, ast.ClassDef) and c.name == "Mesh")
    assert {a.target.id for a in mesh.body if isinstance(a, ast.AnnAssign)} == members
