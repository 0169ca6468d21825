"""configure: its settings, and the budgets (max_nodes, max_seconds) that
stop work with ResourceExhausted, after which everything still works
(automatic reordering is tested in test_reorder.py)."""
import gc
import time

import pytest

import quorl


@pytest.fixture
def bdd():
    gc.collect()  # a manager of its own: the budgets start at none
    b = quorl.BDD()
    b.declare(*[f'x{i}' for i in range(40)])
    yield b
    b.configure(max_nodes=0, max_seconds=0)


def big(bdd):
    """Builds a function of some ten thousand nodes."""
    u = bdd.false
    for i in range(20):
        u |= bdd.var(f'x{i}') & bdd.var(f'x{39 - i}')
    return u


def test_configure_returns_the_settings_before_the_call(bdd):
    assert bdd.configure() == {'reordering': False, 'reordering_threshold': 5000, 'max_nodes': 0, 'max_seconds': 0.0}
    assert bdd.configure(max_nodes=10 ** 6) == {'reordering': False, 'reordering_threshold': 5000, 'max_nodes': 0, 'max_seconds': 0.0}
    assert bdd.configure(max_seconds=30) == {'reordering': False, 'reordering_threshold': 5000, 'max_nodes': 10 ** 6, 'max_seconds': 0.0}
    assert bdd.configure() == {'reordering': False, 'reordering_threshold': 5000, 'max_nodes': 10 ** 6, 'max_seconds': 30.0}


@pytest.mark.parametrize('settings, error, message', [
    ({'reorder': True}, ValueError, 'configure: unknown setting "reorder"'),
    ({'reordering': 1}, TypeError, 'configure: reordering must be a bool, not int'),
    ({'max_nodes': -1}, ValueError, 'configure: max_nodes must be 0 (no budget) or more, not -1'),
    ({'max_nodes': 1.5}, TypeError, 'configure: max_nodes must be an int, not float'),
    ({'max_seconds': '1'}, TypeError, 'configure: max_seconds must be a number, not str'),
    ({'max_seconds': -2.0}, ValueError, 'configure: max_seconds must be 0 (no budget) or more'),
    ({'max_nodes': 2 ** 64}, OverflowError, 'configure: max_nodes is too large'),
    ({'reordering_threshold': 0}, ValueError,
     'configure: reordering_threshold must be between 1 and 2147483647, not 0'),
    ({'reordering_threshold': 2 ** 40}, ValueError,
     'configure: reordering_threshold must be between 1 and 2147483647, not 1099511627776'),
    ({'reordering_threshold': 2.5}, TypeError, 'configure: reordering_threshold must be an int, not float'),
    ({'max_seconds': 2 ** 2000}, OverflowError, 'configure: max_seconds is too large'),
])
def test_bad_settings(bdd, settings, error, message):
    with pytest.raises(error) as e:
        bdd.configure(**settings)
    assert str(e.value) == message
    assert bdd.configure() == {'reordering': False, 'reordering_threshold': 5000, 'max_nodes': 0, 'max_seconds': 0.0}


def test_a_node_budget_stops_work_and_leaves_everything_usable(bdd):
    kept = bdd.add_expr(r'x0 /\ ~ x1')
    bdd.configure(max_nodes=2000)
    with pytest.raises(quorl.ResourceExhausted) as e:
        big(bdd)
    assert e.value.budget == 'nodes' and e.value.limit == 2000 and e.value.used > 2000
    assert str(e.value) == f'quorl: node budget exhausted: {int(e.value.used)} nodes in use, budget 2000'
    assert isinstance(e.value, RuntimeError)
    del e  # its traceback holds the partial result
    assert kept == bdd.var('x0') & ~bdd.var('x1')
    bdd.configure(max_nodes=0)
    assert bdd.count(big(bdd), nvars=40) > 0


def test_a_spent_time_budget_stops_every_operation_until_a_new_one(bdd):
    x, y = bdd.var('x0'), bdd.var('x1')
    bdd.configure(max_seconds=0.05)
    time.sleep(0.1)
    for _ in range(2):
        with pytest.raises(quorl.ResourceExhausted) as e:
            x | y
        assert e.value.budget == 'time' and e.value.limit == 0.05
    assert bdd.count(x) == 1  # reading still works
    bdd.configure(max_seconds=60)
    assert x | y == bdd.add_expr(r'x0 \/ x1')


def test_the_budgets_end_with_the_manager():
    gc.collect()
    quorl.BDD().configure(max_nodes=100)  # the only BDD object, gone at once
    gc.collect()
    assert quorl.BDD().configure() == {'reordering': False, 'reordering_threshold': 5000, 'max_nodes': 0, 'max_seconds': 0.0}


@pytest.mark.parametrize('budget', [{'max_nodes': 200_000}, {'max_seconds': 0.2}])
def test_a_budget_holds_inside_one_long_operation(budget):
    # One substitution that would make millions of nodes: y0.. above z0..,
    # the parity of the pairs. It stops at its budget, not at its end.
    gc.collect()
    b = quorl.BDD()
    n = 24
    b.declare(*[f'{v}{i}' for v in 'xyz' for i in range(n)])
    parity = b.add_expr(' ^ '.join(f'x{i}' for i in range(n)))
    pairs = {f'x{i}': b.var(f'y{i}') & b.var(f'z{i}') for i in range(n)}
    b.configure(**budget)
    with pytest.raises(quorl.ResourceExhausted) as e:  # checked on entry only, it would finish
        b.let(pairs, parity)
    assert e.value.budget == ('nodes' if 'max_nodes' in budget else 'time')
    if 'max_nodes' in budget:
        assert e.value.used <= 200_000 * 1.25 + 1000
    del e
    b.configure(max_nodes=0, max_seconds=0)
    assert b.let({'x0': b.true}, parity) == ~b.add_expr(' ^ '.join(f'x{i}' for i in range(1, n)))
    b.assert_consistent()
