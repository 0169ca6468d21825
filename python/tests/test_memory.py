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

LIMIT = 1 << 30  # ulimit -v of the children: 1 GiB


def run_limited(code):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))
    return subprocess.run([sys.executable, '-c', textwrap.dedent(code)], preexec_fn=limit,
                          capture_output=True, text=True, timeout=120, env=dict(os.environ))


def test_sizes_beyond_the_address_space_limit_are_refused_before_the_manager_starts():
    r = run_limited('''
        import quorl
        try:
            quorl.manager_options(block_size=100_000_000)
        except ValueError as e:
            print(e)
        print(quorl.manager_options()['block_size'])
        b = quorl.BDD()
        b.declare('x', 'y')
        print(b.count(b.add_expr('x | y')))
    ''')
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert re.fullmatch(r"manager_options: the tables would take \d{4} MiB at start-up, more than the "
                        r"\d{3,4} MiB that the process's limit \(ulimit -v or -d\) leaves", lines[0]), lines[0]
    assert lines[1:] == ['131071', '3']
