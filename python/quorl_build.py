"""The build backend of the quorl module (PEP 517), with the standard library
alone: it builds the module with CMake, from the libquorl source tree that
holds this folder, for the interpreter that runs it, and packs it into a
wheel. So `pip install ./python` needs nothing from a package index:

    python3 -m venv ENV
    ENV/bin/pip install --no-build-isolation ./python

The build needs cmake, a C++20 compiler, the interpreter's headers and
pybind11 (Debian: cmake g++ python3-dev pybind11-dev). It happens in
python/build/ (kept, so that a second install is quick). QUORL_BUILD_JOBS sets
the number of parallel compile jobs (default: the number of CPUs).
"""
import base64
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
NAME = 'quorl'


def _version():
    text = (ROOT / 'CMakeLists.txt').read_text()
    return re.search(r'project\(quorl VERSION ([0-9.]+)', text).group(1)


def _tag():
    """The wheel tag of this interpreter: an extension module for one
    interpreter, ABI and platform."""
    impl = 'cp' if sys.implementation.name == 'cpython' else sys.implementation.name
    version = f'{impl}{sys.version_info.major}{sys.version_info.minor}'
    abi = version + ('d' if hasattr(sys, 'gettotalrefcount') else '')
    platform = sysconfig.get_platform().replace('-', '_').replace('.', '_')
    return f'{version}-{abi}-{platform}'


def _dist_info():
    return f'{NAME}-{_version()}.dist-info'


def _metadata_files():
    metadata = (
        'Metadata-Version: 2.1\n'
        f'Name: {NAME}\n'
        f'Version: {_version()}\n'
        'Summary: Binary decision diagrams with complement edges (libquorl), '
        'with the interface of the dd package\n'
        'Requires-Python: >=3.9\n'
    )
    wheel = (
        'Wheel-Version: 1.0\n'
        'Generator: quorl_build\n'
        'Root-Is-Purelib: false\n'
        f'Tag: {_tag()}\n'
    )
    return {'METADATA': metadata, 'WHEEL': wheel}


def _build_module():
    """Builds the module's target alone and returns the path of the module."""
    build = HERE / 'build' / f'cmake-{_tag()}'
    configure = ['cmake', '-S', str(ROOT), '-B', str(build),
                 '-DCMAKE_BUILD_TYPE=Release', '-DQUORL_BUILD_TESTS=OFF',
                 '-DQUORL_BUILD_TOOLS=OFF', '-DQUORL_PYTHON=ON',
                 '-DQUORL_PYTHON_REQUIRED=ON', f'-DPython3_EXECUTABLE={sys.executable}']
    if shutil.which('ninja') and not (build / 'CMakeCache.txt').exists():
        configure += ['-G', 'Ninja']
    jobs = os.environ.get('QUORL_BUILD_JOBS', str(os.cpu_count() or 1))
    subprocess.check_call(configure, stdout=sys.stderr)
    subprocess.check_call(['cmake', '--build', str(build), '--target', 'quorl_python', '-j', jobs],
                          stdout=sys.stderr)
    suffix = sysconfig.get_config_var('EXT_SUFFIX')
    module = build / 'python' / 'module' / f'{NAME}{suffix}'
    if not module.exists():
        raise RuntimeError(f'the build left no {module.name} in {module.parent}')
    return module


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b'=').decode()
    return f'{name},sha256={digest},{len(data)}\n'


# --- The hooks of PEP 517 ------------------------------------------------------------


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = pathlib.Path(metadata_directory) / _dist_info()
    info.mkdir(parents=True, exist_ok=True)
    for name, text in _metadata_files().items():
        (info / name).write_text(text)
    return info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    module = _build_module()
    files = {module.name: module.read_bytes()}
    for name, text in _metadata_files().items():
        files[f'{_dist_info()}/{name}'] = text.encode()
    record = f'{_dist_info()}/RECORD'
    wheel = pathlib.Path(wheel_directory) / f'{NAME}-{_version()}-{_tag()}.whl'
    with zipfile.ZipFile(wheel, 'w', zipfile.ZIP_DEFLATED) as z:
        lines = []
        for name, data in files.items():
            z.writestr(name, data)
            lines.append(_record_line(name, data))
        lines.append(f'{record},,\n')
        z.writestr(record, ''.join(lines))
    return wheel.name
