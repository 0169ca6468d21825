"""Memory limits: sizes the process cannot hold are refused before the
manager starts, and memory that runs out during work raises MemoryError with
the manager usable after. Each case runs in a child process under ulimit -v."""
import os
import re
import resource
import subprocess
import sys
import textwrap

import pytest

def run_limited(code, limit=1 << 30):
    """Runs code in a child under ulimit -v of limit bytes."""
    def set_limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return subprocess.run([sys.executable, '-c', textwrap.dedent(code)], preexec_fn=set_limit,
                          capture_output=True, text=True, timeout=120, env=dict(os.environ))


def test_sizes_beyond_the_address_space_limit_are_refused_before_the_manager_starts():
    r = run_limited('''
        import quorl
        try:
            quorl.manager_options(ite_cache_size=100_000_000)
        except ValueError as e:
            print(e)
        print(quorl.manager_options()['ite_cache_size'])
        # Sizes that fitted when they were set, and no longer do when the
        # manager starts: BDD() raises MemoryError.
        import resource
        quorl.manager_options(ite_cache_size=10_000_000)
        resource.setrlimit(resource.RLIMIT_AS, (200 << 20, 1 << 30))
        try:
            quorl.BDD()
        except MemoryError as e:
            print(e)
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
        b = quorl.BDD()
        b.declare('x', 'y')
        print(b.count(b.add_expr('x | y')))
    ''')
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert re.fullmatch(r"manager_options: the tables would take \d{4} MiB at start-up, more than the "
                        r"\d{3,4} MiB that the process's limit \(ulimit -v or -d\) leaves", lines[0]), lines[0]
    assert lines[1] == '65521'
    assert re.fullmatch(r"BDD: the tables would take \d{3} MiB at start-up, more than the "
                        r"\d{2,3} MiB that the process's limit \(ulimit -v or -d\) leaves", lines[2]), lines[2]
    assert lines[3] == '3'


def test_memory_that_runs_out_during_work_raises_memory_error_and_the_manager_goes_on():
    r = run_limited(r'''
        import quorl
        bdd = quorl.BDD()
        n = 40  # x0..x39 above y0..y39: OR of the pairs needs 2^41 nodes
        bdd.declare(*[f'x{i}' for i in range(n)], *[f'y{i}' for i in range(n)])
        kept = bdd.add_expr(r'x0 /\ ~ y0')
        u = bdd.false
        try:
            for i in range(n):
                u |= bdd.var(f'x{i}') & bdd.var(f'y{i}')
            print('finished')
        except MemoryError:
            print('memory error at pair', i > 15)
        del u
        bdd.collect_garbage()
        assert kept == bdd.add_expr(r'x0 /\ ~ y0')
        small = bdd.add_expr(r' \/ '.join(rf'(x{i} /\ y{i})' for i in range(8)))
        assert bdd.count(small, nvars=16) == 2 ** 16 - 3 ** 8
        bdd.assert_consistent()
        print('usable')
    ''', limit=400 << 20)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == ['memory error at pair True', 'usable']
