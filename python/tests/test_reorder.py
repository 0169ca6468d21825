"""Reordering: given orders, sifting, automatic sifting and variables added at
a level; every live function keeps its meaning."""
import gc

import pytest

import quorl

hypothesis = pytest.importorskip('hypothesis')
from hypothesis import given, strategies as st  # noqa: E402

from test_properties import NAMES, build, cases  # noqa: E402


def pairs(n):
    """x0..x{n-1} then y0..y{n-1}: the worst order for OR of (xi AND yi)."""
    return [f'x{i}' for i in range(n)] + [f'y{i}' for i in range(n)]


def pairs_function(bdd, n):
    return bdd.add_expr(r' \/ '.join(rf'(x{i} /\ y{i})' for i in range(n)))


def reference(u):
    """u copied into a fresh object with its own fixed order."""
    ref = quorl.BDD()
    quorl.copy_vars(u.bdd, ref)
    return ref, u.bdd.copy(u, ref)


def test_add_var_at_a_level_moves_the_ones_below():
    b = quorl.BDD()
    b.declare('x', 'y', 'z')
    u = b.add_expr(r'(x /\ y) \/ z')
    other = quorl.BDD()
    other.declare('p', 'q')
    assert b.add_var('w', level=1) == 1
    assert b.vars == {'x': 0, 'w': 1, 'y': 2, 'z': 3}
    assert b.add_var('v', level=0) == 0 and b.vars['z'] == 4
    assert b.add_var('t', level=5) == 5
    assert u == b.add_expr(r'(x /\ y) \/ z') and u.level == 1
    assert b.var('w').level == 2
    assert other.vars == {'p': 0, 'q': 1}


def test_a_given_order():
    b = quorl.BDD()
    b.declare('x', 'y', 'z')
    other = quorl.BDD()
    other.declare('x', 'y', 'z')
    u = b.add_expr(r'(x /\ ~ y) \/ z')
    v = other.add_expr('x ^ z')
    b.reorder({'z': 0, 'x': 1, 'y': 2})
    assert b.vars == {'z': 0, 'x': 1, 'y': 2}
    assert [b.var_at_level(i) for i in range(3)] == ['z', 'x', 'y']
    assert (u.var, u.level) == ('z', 0) and u.high == b.true
    assert u == b.add_expr(r'(x /\ ~ y) \/ z')
    assert other.vars == {'x': 0, 'y': 1, 'z': 2} and v == other.add_expr('x ^ z') and v.var == 'x'
    quorl.reorder(b, {'x': 0, 'y': 1, 'z': 2})
    assert b.vars == {'x': 0, 'y': 1, 'z': 2} and u.var == 'x'
    assert b.statistics()['n_reorderings'] >= 2


@pytest.mark.parametrize('order, error, message', [
    ({'x': 0, 'y': 1}, ValueError, 'reorder: the order must give every variable one of the levels 0 to 2, each once'),
    ({'x': 0, 'y': 0, 'z': 1}, ValueError,
     'reorder: the order must give every variable one of the levels 0 to 2, each once'),
    ({'x': 0, 'y': 1, 'z': 3}, ValueError,
     'reorder: the order must give every variable one of the levels 0 to 2, each once'),
    ({'x': 0, 'y': 1, 'z': 2 ** 64}, ValueError,
     'reorder: the order must give every variable one of the levels 0 to 2, each once'),
    ({'x': 0, 'y': 1, 'q': 2}, quorl.UnknownVariableError, 'undeclared variable "q"'),
    (['x', 'y', 'z'], TypeError, 'reorder: order must be a dict of variable names to levels, not list'),
])
def test_bad_orders(order, error, message):
    b = quorl.BDD()
    b.declare('x', 'y', 'z')
    with pytest.raises(error) as e:
        b.reorder(order)
    assert str(e.value) == message
    assert b.vars == {'x': 0, 'y': 1, 'z': 2}


def test_sifting_finds_the_interleaved_order():
    n = 8
    b = quorl.BDD()
    b.declare(*pairs(n))
    u = pairs_function(b, n)
    before = u.dag_size
    ref, expected = reference(u)
    b.reorder()
    assert u.dag_size == 2 * n + 1 < before
    assert b.copy(u, ref) == expected
    assert b.statistics()['reordering_time'] > 0


def test_automatic_reordering():
    gc.collect()
    b = quorl.BDD()
    n = 16  # some 130,000 nodes in this order
    b.declare(*pairs(n))
    assert b.configure(reordering=True)['reordering'] is False
    u = pairs_function(b, n)
    assert b.statistics()['n_reorderings'] > 0
    assert u.dag_size < 1000  # below the threshold, sizes are left as they come
    b.configure(reordering=False)
    ref, expected = reference(u)
    fixed = pairs_function(ref, n)
    assert expected == fixed
    assert b.configure()['reordering'] is False


@pytest.mark.parametrize('threshold, n, reorders', [
    (None, 12, True),    # some 8,000 nodes in this order: past the default 5,000
    (20_000, 12, False),
    (20_000, 14, True),  # some 32,000 nodes
])
def test_automatic_reordering_starts_at_the_threshold(threshold, n, reorders):
    gc.collect()
    b = quorl.BDD()
    b.declare(*pairs(n))
    b.configure(reordering=True)
    if threshold is not None:
        b.configure(reordering_threshold=threshold)
    assert b.configure()['reordering_threshold'] == (threshold or 5000)
    u = pairs_function(b, n)
    assert (b.statistics()['n_reorderings'] > 0) == reorders
    assert (u.dag_size < 100) == reorders
    ref, expected = reference(u)
    assert pairs_function(ref, n) == expected


def test_pick_iter_refuses_to_go_on_after_a_reordering():
    b = quorl.BDD()
    b.declare('x', 'y')
    it = b.pick_iter(b.add_expr(r'x \/ y'))
    next(it)
    b.reorder({'y': 0, 'x': 1})
    with pytest.raises(RuntimeError, match=r'^pick_iter: the variable order changed during the iteration$'):
        next(it)


@given(st.lists(cases(), min_size=1, max_size=5), st.permutations(NAMES), st.booleans())
def test_reordering_keeps_every_live_function(many, order, sift):
    b = quorl.BDD()
    b.declare(*NAMES)
    us = [build(b, e) for _, e in many]
    ref = quorl.BDD()
    ref.declare(*NAMES)
    expected = [b.copy(u, ref) for u in us]
    if sift:
        b.reorder()
    else:
        b.reorder({name: level for level, name in enumerate(order)})
        assert b.vars == {name: level for level, name in enumerate(order)}
    assert [b.copy(u, ref) for u in us] == expected
    # Canonical still: building again gives the very same functions.
    assert [build(b, e) for _, e in many] == us
    for u in us:
        assert u.var is None or u.level == b.level_of_var(u.var)
        assert all(s.level > u.level for s in (u.low, u.high) if s is not None)
