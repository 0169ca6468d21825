"""Ctrl-C inside one long operation: KeyboardInterrupt within about a second,
with the manager usable after. Each case runs in a child process that has a
helper send it SIGINT while the operation runs."""
import os
import subprocess
import sys

import pytest

CHILD = r'''
import os, signal, subprocess, sys, time
import quorl

bdd = quorl.BDD()
n = {n}  # y0.. above z0..: millions of nodes, many seconds of work if not interrupted
bdd.declare(*[f'{v}{i}' for v in 'xyz' for i in range(n)])
kept = bdd.add_expr(r'x0 /\ ~ y0')
text = r' \/ '.join(rf'(y{i} /\ z{i})' for i in range(n))
parity = bdd.add_expr(' ^ '.join(f'x{i}' for i in range(n)))
pairs = {f'x{i}': bdd.var(f'y{i}') & bdd.var(f'z{i}') for i in range(n)}
# The helper sends SIGINT a moment after the long call has started.
subprocess.Popen(['sh', '-c', f'sleep 0.5; kill -INT {os.getpid()}'])
start = time.monotonic()
try:
    {operation}
    print('finished')
except (KeyboardInterrupt, RuntimeError) as e:
    print(type(e).__name__, 'after', round(time.monotonic() - start, 1), e)
# The manager is usable: the kept function, new work, the invariants.
assert kept == bdd.add_expr(r'x0 /\ ~ y0')
assert bdd.count(bdd.add_expr(r'x1 \/ y1')) == 3
bdd.collect_garbage()
bdd.assert_consistent()
print('usable')
'''


@pytest.mark.parametrize('n, operation, raised', [
    (22, 'bdd.add_expr(text)', 'KeyboardInterrupt'),      # one Python call, many operations
    (24, 'bdd.let(pairs, parity)', 'KeyboardInterrupt'),  # one substitution
    # A handler of the user's own runs too; it cannot use the module while
    # the operation is under way.
    (24, "signal.signal(signal.SIGINT, lambda *a: bdd.var('x0')); bdd.let(pairs, parity)",
     'RuntimeError quorl cannot be used in a signal handler that runs during one of its operations'),
])
def test_ctrl_c_during_a_long_operation_raises_keyboard_interrupt(n, operation, raised):
    code = CHILD.replace('{operation}', operation).replace('{n}', str(n))
    r = subprocess.run([sys.executable, '-c', code],
                       capture_output=True, text=True, timeout=120, env=dict(os.environ))
    assert r.returncode == 0, r.stderr
    lines = r.stdout.split('\n')
    name, after, seconds, message = (lines[0] + ' ').split(' ', 3)
    assert ' '.join([name, message]).strip() == raised and after == 'after', r.stdout
    assert float(seconds) < 3  # not at the end of the operation
    assert lines[1:] == ['usable', '']
