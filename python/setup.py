"""The extension, with libmorvek linked in statically.

libmorvek is built first by its own CMake, so that each implementation of
its pass gets its instruction set; the extension's object then links its
static library. The library's sources are the source tree's (the folder
above this one) or, in an sdist, the copy of them in libmorvek/.
"""
import os
import re
import shutil
import subprocess

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
IN_SDIST = os.path.join(HERE, "libmorvek")
ROOT = IN_SDIST if os.path.isdir(IN_SDIST) else os.path.dirname(HERE)
# What CMake needs of the source tree to build the library (the programs'
# and the pages' sources are named by its CMakeLists.txt too).
LIBRARY_TREE = ["CMakeLists.txt", "LICENSE", "README.md", "CHANGELOG.md", "cmake", "converter", "lib", "include",
                "platform", "frontend", "man", "doc", "packaging"]


def project_version():
    """The version in the library's CMakeLists.txt: project(morvek VERSION x.y.z)."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(morvek VERSION ([0-9.]+)", f.read()).group(1)


class build_with_libmorvek(build_ext):
    def run(self):
        # MORVEK_BUILD names a CMake build of the library to use as it is;
        # otherwise one is made here.
        library = os.environ.get("MORVEK_BUILD")
        if not library:
            library = os.path.join(os.path.abspath(self.build_temp), "libmorvek")
            subprocess.run(["cmake", "-S", ROOT, "-B", library, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                           check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "--build", library, "--target", "morvek_static", "-j", str(os.cpu_count() or 1)],
                           check=True, stdout=subprocess.DEVNULL)
        for extension in self.extensions:
            extension.extra_objects.append(os.path.join(library, "libmorvek.a"))
            # The version header is the build's.
            extension.include_dirs.append(os.path.join(library, "include"))
        super().run()


class sdist_with_libmorvek(sdist):
    """The sdist holds the library's sources, so that a wheel builds from it."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        for name in LIBRARY_TREE:
            source, target = os.path.join(ROOT, name), os.path.join(base_dir, "libmorvek", name)
            if os.path.isdir(source):
                shutil.copytree(source, target, ignore=shutil.ignore_patterns("__pycache__"))
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(source, target)


setup(
    version=project_version(),
    # Home-page as well as the Project-URLs of pyproject.toml.
    url="https://morvek.invalid/",
    ext_modules=[
        Extension(
            "morvek._morvek",
            sources=["src/morvek/_morvek.c"],
            include_dirs=[os.path.join(ROOT, "include")],
            define_macros=[("Py_LIMITED_API", "0x03090000")],
            py_limited_api=True,
            # None of the library's own symbols are seen outside, and no
            # debugging symbols are shipped.
            extra_link_args=["-Wl,--exclude-libs,ALL", "-Wl,--strip-all"],
        )
    ],
    cmdclass={"build_ext": build_with_libmorvek, "sdist": sdist_with_libmorvek},
)
