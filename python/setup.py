"""Builds the quorl extension module with CMake, from the libquorl source tree
that holds this folder, for the interpreter that runs pip.

    python3 -m venv --system-site-packages ENV
    ENV/bin/pip install --no-build-isolation ./python

Needs cmake, a C++20 compiler, the interpreter's headers and pybind11 (Debian:
cmake g++ python3-dev pybind11-dev python3-wheel). QUORL_BUILD_JOBS sets the
number of parallel compile jobs (default: the number of CPUs).
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent.parent


def version():
    text = (ROOT / 'CMakeLists.txt').read_text()
    return re.search(r'project\(quorl VERSION ([0-9.]+)', text).group(1)


class CMakeBuild(build_ext):
    """Configures a Release build of the tree with the Python module required,
    builds the module's target alone and copies the module into place."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / 'cmake'
        configure = ['cmake', '-S', str(ROOT), '-B', str(build),
                     '-DCMAKE_BUILD_TYPE=Release', '-DQUORL_BUILD_TESTS=OFF',
                     '-DQUORL_BUILD_TOOLS=OFF', '-DQUORL_PYTHON=ON',
                     '-DQUORL_PYTHON_REQUIRED=ON', f'-DPython3_EXECUTABLE={sys.executable}']
        if shutil.which('ninja'):
            configure += ['-G', 'Ninja']
        jobs = os.environ.get('QUORL_BUILD_JOBS', str(os.cpu_count() or 1))
        subprocess.check_call(configure)
        subprocess.check_call(['cmake', '--build', str(build), '--target', 'quorl_python', '-j', jobs])
        built = sorted((build / 'python' / 'module').glob('quorl*.so'))
        if not built:
            raise RuntimeError(f'the build left no module in {build}/python/module')
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    name='quorl',
    version=version(),
    description='Binary decision diagrams with complement edges (libquorl), '
                'with the interface of the dd package',
    python_requires='>=3.9',
    ext_modules=[Extension('quorl', sources=[])],
    cmdclass={'build_ext': CMakeBuild},
    zip_safe=False,
)
