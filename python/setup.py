"""The extension, with libmorvek linked in statically.

libmorvek is built first by the source tree's own CMake (the folder above
this one), so that each implementation of its scan gets its instruction set;
the extension's object then links its static library.
"""
import os
import re
import subprocess

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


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


setup(
    version=project_version(),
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
    cmdclass={"build_ext": build_with_libmorvek},
)
