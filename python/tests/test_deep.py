"""Functions some hundred thousand levels deep, worked on in a
threading.Thread of the default stack size, which holds some tens of
thousands of levels of a recursion: the library's recursions go on on
stacks of its own when the thread's runs low. And the module under a finite
hard stack limit, which it works within."""
import os
import resource
import subprocess
import sys
import textwrap
import threading

import pytest

import quorl

LEVELS = 300_000


def in_thread(work):
    """Runs work() in a threading.Thread and raises what it raised."""
    failure = []

    def run():
        try:
            work()
        except BaseException as e:  # handed to the caller's thread
            failure.append(e)

    t = threading.Thread(target=run)
    t.start()
    t.join()
    if failure:
        raise failure[0]


@pytest.fixture(scope='module')
def deep():
    bdd = quorl.BDD()
    names = [f'x{i}' for i in range(LEVELS)]
    bdd.declare(*names)
    return bdd, names


def test_operations_deep_down_in_a_thread(deep, tmp_path):
    bdd, names = deep
    every = bdd.cube(names)
    but_last = bdd.cube(names[:-1])
    other = quorl.BDD()
    other.declare(*names)
    path = str(tmp_path / 'deep.quorl')

    def work():
        u = bdd.cube(names[0::2]) & bdd.cube(names[1::2])
        assert u == every
        assert bdd.count(u) == 1
        assert bdd.let({names[-1]: True}, u) == but_last
        assert bdd.exist([names[-1]], u) == but_last
        assert bdd.copy(u, other) == other.cube(names)
        bdd.dump(path, {'u': u})
        assert bdd.load(path) == {'u': u}

    in_thread(work)


def test_a_finite_hard_stack_limit_is_raised_to_and_worked_within():
    hard = 16 << 20

    def limited():
        soft, old_hard = resource.getrlimit(resource.RLIMIT_STACK)
        new_hard = hard if old_hard == resource.RLIM_INFINITY else min(old_hard, hard)
        new_soft = new_hard if soft == resource.RLIM_INFINITY else min(soft, new_hard)
        resource.setrlimit(resource.RLIMIT_STACK, (new_soft, new_hard))
        if os.geteuid() == 0:  # root could raise the hard limit again
            os.setgid(65534)
            os.setuid(65534)

    child = textwrap.dedent(f'''
        import resource
        import quorl
        bdd = quorl.BDD()
        assert resource.getrlimit(resource.RLIMIT_STACK) == ({hard}, {hard})
        names = [f'x{{i}}' for i in range({LEVELS})]
        bdd.declare(*names)
        assert bdd.cube(names[0::2]) & bdd.cube(names[1::2]) == bdd.cube(names)
        print('ok')
        ''')
    r = subprocess.run([sys.executable, '-c', child], preexec_fn=limited,
                       capture_output=True, text=True, timeout=120)
    if os.geteuid() == 0 and r.returncode != 0 and (
            'ModuleNotFoundError' in r.stderr or 'PermissionError' in r.stderr):
        pytest.skip('the module cannot be read as the user nobody here')
    assert (r.returncode, r.stdout, r.stderr) == (0, 'ok\n', '')
