"""A program written for dd's autoref module runs with only its import
changed: the names it calls, in the way such programs call them."""
import json

import quorl as _bdd


def test_a_dd_autoref_program_runs_unchanged(tmp_path):
    bdd = _bdd.BDD()
    bdd.declare('x', 'y', 'z', 'w')
    u = bdd.add_expr(r'(x /\ y) \/ ~ z')
    v = bdd.add_expr(r'\E y: (x /\ y) \/ w')
    assert v == bdd.add_expr(r'x \/ w')
    assert bdd.exist(['y'], u) == bdd.add_expr(r'x \/ ~ z')
    assert bdd.forall({'z'}, u) == bdd.add_expr(r'x /\ y')
    assert bdd.let({'z': False}, u) == bdd.true
    assert bdd.let({'x': 'w'}, u) == bdd.add_expr(r'(w /\ y) \/ ~ z')
    assert bdd.let({'z': bdd.var('x')}, u) == bdd.add_expr(r'(x /\ y) \/ ~ x')
    assert bdd.count(u) == 5 and bdd.count(u, nvars=4) == 10
    models = list(bdd.pick_iter(u, care_vars=['x', 'y', 'z']))
    assert len(models) == 5 and all(bdd.let(m, u) == bdd.true for m in models)
    assert bdd.pick(bdd.false) is None
    assert bdd.support(u) == {'x', 'y', 'z'}
    # to_expr as dd writes it, read back by add_expr
    assert bdd.to_expr(bdd.add_expr(r'x /\ y')) == 'ite(x, y, FALSE)'
    assert bdd.add_expr(bdd.to_expr(u)) == u
    # dump and load in dd's JSON format, with and without root names
    bdd.dump(str(tmp_path / 'bdd.json'), roots=dict(u=u, v=v))
    assert set(json.loads((tmp_path / 'bdd.json').read_text())) >= {'level_of_var', 'roots'}
    other = _bdd.BDD()
    roots = other.load(str(tmp_path / 'bdd.json'))
    assert roots['u'] == other.add_expr(r'(x /\ y) \/ ~ z')
    bdd.dump(str(tmp_path / 'all.json'))  # every live function
    assert len(bdd.load(str(tmp_path / 'all.json'))) >= 2
    # reordering, levels and the node structure
    levels = bdd.var_levels
    assert levels == {'x': 0, 'y': 1, 'z': 2, 'w': 3}
    _bdd.reorder(bdd, {'w': 0, 'z': 1, 'y': 2, 'x': 3})
    assert bdd.var_levels == {'w': 0, 'z': 1, 'y': 2, 'x': 3}
    assert bdd.level_of_var('x') == 3 and bdd.var_at_level(0) == 'w'
    assert u == bdd.add_expr(r'(x /\ y) \/ ~ z')
    bdd.reorder()
    bdd.configure(reordering=True)
    assert bdd.configure()['reordering'] is True
    bdd.configure(reordering=False)
    assert u.var in levels and u.low in bdd and u.high in bdd
    i, low, high = bdd.succ(u)
    assert bdd.ite(bdd.var(bdd.var_at_level(i)), high, low) == (~u if u.negated else u)
    # functions as values, the manager's counts and checks
    assert u & ~u == bdd.false and (u | ~u) == bdd.true and u.implies(u) == bdd.true
    assert bdd.apply('and', u, v) == u & v and bdd.apply('not', u) == ~u
    assert bdd._add_int(int(u)) == u
    bdd.incref(u)
    bdd.decref(u)
    assert len(bdd) > 0 and bdd.statistics()['n_vars'] == 4
    bdd.collect_garbage()
    bdd.assert_consistent()
    # two managers, and the module functions
    target = _bdd.BDD()
    _bdd.copy_vars(bdd, target)
    assert _bdd.copy_bdd(u, target) == target.add_expr(r'(x /\ y) \/ ~ z')
    assert bdd.copy(v, target) == target.add_expr(r'x \/ w')
    bdd.declare("x'")
    trans = bdd.add_expr(r"x' <-> ~ x")
    assert _bdd.image(trans, bdd.var('x'), {"x'": 'x'}, {'x'}) == ~bdd.var('x')
    assert _bdd.preimage(trans, bdd.var('x'), {'x': "x'"}, {"x'"}) == ~bdd.var('x')
