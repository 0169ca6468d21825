"""Function objects keep their diagrams alive; the shared manager starts and
ends with the BDD objects; memory stays bounded however many functions come
and go.

The long run is short by default (about two hundred thousand function objects, a few seconds);
QUORL_LONG_RUN=N makes it create about N, for example 5000000."""
import functools
import gc
import os
import random

import pytest

import quorl


def no_bdd_objects():
    gc.collect()


@pytest.fixture
def small_pools():
    """A shared manager with tiny node blocks that collects early."""
    no_bdd_objects()
    before = quorl.manager_options(block_size=1000, ite_cache_size=5000, collect_minimum=2000)
    yield
    no_bdd_objects()
    quorl.manager_options(**before)


def test_manager_options(small_pools):
    assert quorl.manager_options() == {'block_size': 1009, 'ite_cache_size': 5003, 'collect_minimum': 2000,
                                       'max_bytes': 0}
    b = quorl.BDD()
    s = b.statistics()
    # The layer's table: the largest power of two of entries within 1.5
    # times the ITE table's.
    assert (s['unique_size'], s['ite_cache_size'], s['cache_size']) == (1009, 5003, 4096)
    with pytest.raises(RuntimeError, match=r'^manager_options: the options can change only while '
                                           r'no quorl.BDD object exists \(1 do\)$'):
        quorl.manager_options(block_size=2000)
    del b
    with pytest.raises(ValueError, match=r'^manager_options: unknown option "nodes"$'):
        quorl.manager_options(nodes=5)
    with pytest.raises(ValueError, match=r'^manager_options: block_size must be between 2 and 1073741824, not 1$'):
        quorl.manager_options(block_size=1)
    with pytest.raises(ValueError, match=r'^manager_options: ite_cache_size must be between 1 and 1073741824, '
                                         r'not 2147483647$'):
        quorl.manager_options(ite_cache_size=2**31 - 1)
    with pytest.raises(ValueError, match=r'^manager_options: the tables would take \d+ MiB at start-up, '
                                         r'more than the \d+ MiB of memory$'):
        quorl.manager_options(block_size=2**30, ite_cache_size=2**30)  # some 86 GB
    with pytest.raises(TypeError, match=r'^manager_options: collect_minimum must be an int, not str$'):
        quorl.manager_options(collect_minimum='5')
    assert quorl.manager_options()['block_size'] == 1009


def test_the_manager_ends_with_the_last_bdd_object(small_pools):
    b = quorl.BDD()
    b.declare(*[f'x{i}' for i in range(30)])
    u = b.true
    for i in range(30):
        u &= b.var(f'x{i}') | b.var(f'x{(i + 1) % 30}')
    assert b.statistics()['total_nodes'] > 31
    del b, u
    no_bdd_objects()
    fresh = quorl.BDD()
    s = fresh.statistics()
    assert (s['total_nodes'], s['n_collections'], s['cache_lookups']) == (1, 0, 0)


def test_a_function_keeps_its_bdd_object():
    def make():
        b = quorl.BDD()
        b.declare('x', 'y')
        return b.add_expr(r'x /\ ~ y')

    u = make()
    gc.collect()
    assert u.bdd.vars == {'x': 0, 'y': 1}
    assert u.bdd.to_expr(u | u.bdd.var('y')) == 'ite(x, TRUE, y)'


def test_functions_in_reference_cycles_are_freed():
    b = quorl.BDD()
    b.declare('x', 'y')
    cycle = [b.add_expr('x ^ y')]
    cycle.append(cycle)
    assert b.statistics()['n_functions'] == 1
    del cycle
    gc.collect()
    assert b.statistics()['n_functions'] == 0 and len(b) == 0


# --- The long run ----------------------------------------------------------------

NVARS = 10
FULL = (1 << (1 << NVARS)) - 1


@functools.lru_cache(maxsize=None)
def projection(i):
    """The truth table of variable i as a 1024-bit integer: bit a is the value
    at the assignment whose bit i of a is set."""
    return sum(1 << a for a in range(1 << NVARS) if a >> i & 1)


def restricted(t, x, value):
    """The truth table t with variable x fixed to value."""
    px = projection(x)
    shift = 1 << x
    if value:
        hi = t & px
        return hi | (hi >> shift)
    lo = t & (FULL ^ px)
    return lo | (lo << shift)


def table_of(bdd, u, names):
    t = 0
    for assignment in bdd.pick_iter(u, care_vars=names):
        t |= 1 << sum(1 << i for i, n in enumerate(names) if assignment[n])
    return t


def rss_kib():
    with open('/proc/self/statm') as f:
        return int(f.read().split()[1]) * os.sysconf('SC_PAGESIZE') // 1024


def test_millions_of_functions_come_and_go_in_bounded_memory(small_pools):
    objects = int(os.environ.get('QUORL_LONG_RUN', '200000'))
    rng = random.Random(int(os.environ.get('QUORL_LONG_RUN_SEED', '15')))
    b = quorl.BDD()
    names = [f'v{i}' for i in range(NVARS)]
    b.declare(*names)
    # A pool of functions with their truth tables, changed at random.
    pool = [(b.var(n), projection(i)) for i, n in enumerate(names)] * 4
    made = 0
    rss_start = None
    while made < objects:
        i, j, k = (rng.randrange(len(pool)) for _ in range(3))
        (u, tu), (v, tv), (w, tw) = pool[i], pool[j], pool[k]
        op = rng.randrange(8)
        if op == 0:
            r = (u & v, tu & tv)
        elif op == 1:
            r = (u | ~v, tu | (FULL ^ tv))
        elif op == 2:
            r = (u ^ v, tu ^ tv)
        elif op == 3:
            r = (b.ite(u, v, w), (tu & tv) | ((FULL ^ tu) & tw))
        elif op == 4:
            x = rng.randrange(NVARS)
            r = (b.exist([names[x]], u), restricted(tu, x, True) | restricted(tu, x, False))
        elif op == 5:
            x, c = rng.randrange(NVARS), rng.random() < 0.5
            r = (b.let({names[x]: c}, u), restricted(tu, x, c))
        else:  # fresh variables keep the pool from collapsing to constants
            x = rng.randrange(NVARS)
            r = (b.var(names[x]) ^ u, projection(x) ^ tu)
        pool[rng.randrange(len(pool))] = r
        made += 2  # the result, and on average one temporary
        if rss_start is None and made >= objects // 4:
            rss_start = rss_kib()
        if made % 50000 < 2:
            for u, t in rng.sample(pool, 4):
                assert table_of(b, u, names) == t
    for u, t in pool:
        assert table_of(b, u, names) == t
    s = b.statistics()
    assert s['n_functions'] == len({id(u) for u, _ in pool})
    assert s['n_collections'] > 0
    # Nodes in use stay near what the pool holds: a few blocks of records.
    assert s['node_records'] <= 40 * 1009, s
    assert rss_kib() - rss_start < 16 * 1024


def test_a_memory_budget_caps_the_manager_and_leaves_it_usable():
    no_bdd_objects()
    before = quorl.manager_options(max_bytes=2 << 20)
    try:
        b = quorl.BDD()
        n = 18  # 2^19 nodes in this order, some 40 MB
        b.declare(*[f'x{i}' for i in range(n)], *[f'y{i}' for i in range(n)])
        with pytest.raises(quorl.ResourceExhausted) as e:
            b.add_expr(r' \/ '.join(rf'(x{i} /\ y{i})' for i in range(n)))
        assert e.value.budget == 'memory' and e.value.limit == 2 << 20
        assert str(e.value).startswith('quorl: memory budget exhausted: ')
        u = b.add_expr(r'x0 /\ y0')
        assert u == b.add_expr(r'y0 /\ x0')
        del u, b
        with pytest.raises(ValueError, match=r'^manager_options: max_bytes cannot be negative, not -1$'):
            quorl.manager_options(max_bytes=-1)
    finally:
        no_bdd_objects()
        quorl.manager_options(**before)
