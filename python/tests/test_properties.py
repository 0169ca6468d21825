"""Random expressions against Python's own truth tables."""
import pytest

hypothesis = pytest.importorskip('hypothesis')
from hypothesis import given, strategies as st  # noqa: E402

import quorl  # noqa: E402
from conftest import assignments, truth_table as rows  # noqa: E402

NAMES = [f'v{i}' for i in range(6)]

# Each operator: its spellings in expressions, and its meaning.
BINARY = {
    'and': (['/\\', '&', '&&'], lambda a, b: a and b),
    'or': ([r'\/', '|', '||'], lambda a, b: a or b),
    'xor': (['^', '#'], lambda a, b: a != b),
    'implies': (['->', '=>'], lambda a, b: (not a) or b),
    'equiv': (['<->', '<=>'], lambda a, b: a == b),
    'diff': (['-'], lambda a, b: a and not b),
}


def expressions(n):
    """Expression trees over the first n names, with the spelling of each
    operator chosen too."""
    leaves = st.one_of(
        st.sampled_from(NAMES[:n]).map(lambda v: ('var', v)),
        st.sampled_from([True, False]).map(lambda c: ('const', c)),
    )

    def extend(inner):
        binary = st.tuples(st.sampled_from(sorted(BINARY)), st.integers(0, 2), inner, inner)
        return st.one_of(
            st.tuples(st.just('not'), st.sampled_from(['~', '!']), inner),
            binary,
            st.tuples(st.just('ite'), inner, inner, inner),
        )

    return st.recursive(leaves, extend, max_leaves=12)


def value(e, a):
    kind = e[0]
    if kind == 'var':
        return a[e[1]]
    if kind == 'const':
        return e[1]
    if kind == 'not':
        return not value(e[2], a)
    if kind == 'ite':
        return value(e[2], a) if value(e[1], a) else value(e[3], a)
    return BINARY[kind][1](value(e[2], a), value(e[3], a))


def text(e):
    kind = e[0]
    if kind == 'var':
        return e[1]
    if kind == 'const':
        return 'TRUE' if e[1] else 'FALSE'
    if kind == 'not':
        return f'{e[1]} ({text(e[2])})'
    if kind == 'ite':
        return f'ite({text(e[1])}, {text(e[2])}, {text(e[3])})'
    spellings = BINARY[kind][0]
    return f'({text(e[2])}) {spellings[e[1] % len(spellings)]} ({text(e[3])})'


def build(bdd, e):
    """The function of e built with the Python operators and methods."""
    kind = e[0]
    if kind == 'var':
        return bdd.var(e[1])
    if kind == 'const':
        return bdd.true if e[1] else bdd.false
    if kind == 'not':
        return ~build(bdd, e[2])
    if kind == 'ite':
        return bdd.ite(build(bdd, e[1]), build(bdd, e[2]), build(bdd, e[3]))
    return bdd.apply(kind, build(bdd, e[2]), build(bdd, e[3]))


def python_rows(e, names):
    return {tuple(sorted(a.items())) for a in assignments(names) if value(e, a)}


@st.composite
def cases(draw, count=1):
    n = draw(st.integers(1, len(NAMES)))
    es = [draw(expressions(n)) for _ in range(count)]
    return (n, *es)


def manager(n):
    bdd = quorl.BDD()
    bdd.declare(*NAMES[:n])
    return bdd


@given(cases())
def test_operations_match_truth_tables(case):
    n, e = case
    bdd = manager(n)
    u = build(bdd, e)
    assert bdd.add_expr(text(e)) == u
    assert rows(bdd, u, NAMES[:n]) == python_rows(e, NAMES[:n])
    assert bdd.add_expr(bdd.to_expr(u)) == u


@given(cases())
def test_count_and_pick_iter_are_exact(case):
    n, e = case
    bdd = manager(n)
    u = build(bdd, e)
    want = python_rows(e, NAMES[:n])
    assert bdd.count(u, nvars=n) == len(want)
    assert bdd.count(u) * 2 ** (n - len(u.support)) == len(want)
    got = [tuple(sorted(a.items())) for a in bdd.pick_iter(u, care_vars=NAMES[:n])]
    assert len(got) == len(set(got)) and set(got) == want
    over_support = list(bdd.pick_iter(u))
    assert len(over_support) == bdd.count(u)
    assert all(set(a) == u.support for a in over_support)
    picked = bdd.pick(u, care_vars=NAMES[:n])
    assert (picked is None) == (not want)
    assert picked is None or tuple(sorted(picked.items())) in want


@given(st.data())
def test_let_substitutes_simultaneously(data):
    n, e = data.draw(cases())
    bdd = manager(n)
    u = build(bdd, e)
    targets = data.draw(st.lists(st.sampled_from(NAMES[:n]), unique=True))
    kinds = {}
    for t in targets:
        kinds[t] = data.draw(st.one_of(
            st.booleans(),
            st.sampled_from(NAMES[:n]),
            expressions(n),
        ))

    def meaning(k, a):
        if isinstance(k, bool):
            return k
        if isinstance(k, str):
            return a[k]
        return value(k, a)

    definitions = {t: k if isinstance(k, (bool, str)) else build(bdd, k) for t, k in kinds.items()}
    got = bdd.let(definitions, u)
    want = {tuple(sorted(a.items())) for a in assignments(NAMES[:n])
            if value(e, {**a, **{t: meaning(k, a) for t, k in kinds.items()}})}
    assert rows(bdd, got, NAMES[:n]) == want


@given(st.data())
def test_quantifiers_and_relational_product(data):
    n, e, f = data.draw(cases(count=2))
    bdd = manager(n)
    u, v = build(bdd, e), build(bdd, f)
    qvars = data.draw(st.lists(st.sampled_from(NAMES[:n]), unique=True))
    rest = [x for x in NAMES[:n] if x not in qvars]

    def over(a, pred, how):
        return how(pred({**a, **b}) for b in assignments(qvars))

    def table(pred, how):
        return {tuple(sorted({**a, **b}.items()))
                for a in assignments(rest) if over(a, pred, how)
                for b in assignments(qvars)}

    assert rows(bdd, bdd.exist(qvars, u), NAMES[:n]) == table(lambda a: value(e, a), any)
    assert rows(bdd, bdd.forall(qvars, u), NAMES[:n]) == table(lambda a: value(e, a), all)
    assert bdd.and_exists(u, v, qvars) == bdd.exist(qvars, u & v)
    assert rows(bdd, bdd.and_exists(u, v, qvars), NAMES[:n]) == table(
        lambda a: value(e, a) and value(f, a), any)


@given(cases(), st.permutations(NAMES))
def test_copy_into_another_order_keeps_the_function(case, order):
    n, e = case
    a = manager(n)
    b = quorl.BDD()
    b.declare(*[x for x in order if x in NAMES[:n]])
    u = build(a, e)
    v = a.copy(u, b)
    assert v == build(b, e)
    assert rows(b, v, NAMES[:n]) == python_rows(e, NAMES[:n])
    assert b.copy(v, a) == u
