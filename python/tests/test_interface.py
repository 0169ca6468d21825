"""The interface that programs written for the dd package's autoref module
rely on: names, return values and exceptions."""
import copy
import itertools
import operator

import pytest

import quorl
from conftest import truth_table


@pytest.fixture
def bdd():
    b = quorl.BDD()
    b.declare('x', 'y', 'z')
    return b


# --- Variables and levels -------------------------------------------------------


def test_declared_variables_take_the_next_levels(bdd):
    bdd.declare('y', 'w')  # y exists: left where it is
    assert bdd.vars == {'x': 0, 'y': 1, 'z': 2, 'w': 3}
    assert [bdd.var_at_level(i) for i in range(4)] == ['x', 'y', 'z', 'w']
    assert bdd.level_of_var('z') == 2
    assert bdd.add_var('v') == 4
    assert bdd.add_var('x') == 0
    assert bdd.add_var('x', level=0) == 0
    bdd.vars['x'] = 7  # a copy
    assert bdd.vars['x'] == 0


def test_levels_given_to_the_constructor():
    b = quorl.BDD({'b': 1, 'c': 2, 'a': 0})
    assert b.vars == {'a': 0, 'b': 1, 'c': 2}
    assert b.var('a').level == 0 and b.var('c').level == 2
    with pytest.raises(ValueError, match=r'^BDD: the levels must be 0 to 1, each once$'):
        quorl.BDD({'a': 0, 'b': 2})


@pytest.mark.parametrize('call, message', [
    (lambda b: b.add_var('x', level=2), 'add_var: "x" is already at level 0, not 2'),
    (lambda b: b.add_var('new', level=4), 'add_var: level 4 is outside 0 to 3'),
    (lambda b: b.add_var('new', level=-1), 'add_var: level -1 is outside 0 to 3'),
    (lambda b: b.var_at_level(3), 'no variable at level 3 (levels are 0 to 2)'),
    (lambda b: b.var_at_level(-1), 'no variable at level -1 (levels are 0 to 2)'),
    (lambda b: b.declare('a\0b'), 'a variable name cannot contain a NUL character'),
])
def test_bad_levels_and_names_raise_value_error(bdd, call, message):
    with pytest.raises(ValueError) as e:
        call(bdd)
    assert str(e.value) == message
    assert not isinstance(e.value, quorl.UnknownVariableError)


@pytest.mark.parametrize('call', [
    lambda b: b.var('q'),
    lambda b: b.level_of_var('q'),
    lambda b: b.add_expr(r'x /\ q'),
    lambda b: b.exist(['x', 'q'], b.true),
    lambda b: b.forall('q', b.true),
    lambda b: b.let({'q': True}, b.true),
    lambda b: b.let({'x': 'q'}, b.var('x')),
    lambda b: b.cube({'q': True}),
    lambda b: b.cube(['q']),
    lambda b: b.pick(b.true, care_vars=['q']),
    lambda b: b.and_exists(b.true, b.true, ['q']),
    lambda b: b.var('x').exist('q'),
])
def test_an_undeclared_variable_is_both_value_error_and_key_error(bdd, call):
    with pytest.raises(ValueError) as e:
        call(bdd)
    assert isinstance(e.value, KeyError)
    assert isinstance(e.value, quorl.UnknownVariableError)
    assert str(e.value).startswith('undeclared variable "q"')
    # The variable was not declared on the way.
    assert 'q' not in bdd.vars


# --- Functions ------------------------------------------------------------------


def test_node_structure_as_in_dd(bdd):
    x, y = bdd.var('x'), bdd.var('y')
    u = x & y
    assert (u.var, u.level, u.negated) == ('x', 0, False)
    assert (u.low, u.high) == (bdd.false, y)
    assert bdd.succ(u) == (0, bdd.false, y)
    # The successors belong to the node: a negated edge has the same ones.
    v = ~u
    assert (v.var, v.negated, v.low, v.high) == ('x', True, bdd.false, y)
    assert (u.dag_size, len(u), v.dag_size) == (3, 3, 3)
    assert u.support == {'x', 'y'} and bdd.support(u) == {'x', 'y'}
    assert bdd.support(u, as_levels=True) == {0, 1}
    for c in (bdd.true, bdd.false):
        assert (c.var, c.level, c.low, c.high, c.dag_size) == (None, 3, None, None, 1)
        assert bdd.succ(c) == (3, None, None)
        assert c.support == set()
    assert bdd.true.negated is False and bdd.false.negated is True


def test_find_or_add_builds_one_node(bdd):
    x, y, z = (bdd.var(n) for n in 'xyz')
    assert bdd.find_or_add('x', bdd.false, y) == x & y
    assert bdd.find_or_add('y', z, ~z) == y ^ z
    assert bdd.find_or_add('x', z, z) == z
    with pytest.raises(ValueError, match=r'^find_or_add: low and high must lie below the level 1 of "y"$'):
        bdd.find_or_add('y', x, z)


def test_equality_hashing_and_implication(bdd):
    x, y = bdd.var('x'), bdd.var('y')
    u = x & y
    again = bdd.add_expr(r'y /\ x')
    assert u == again and not (u != again) and hash(u) == hash(again)
    assert len({u, again, x, ~x, ~~x}) == 3
    assert u != x and u != 1 and u != None  # noqa: E711
    assert u <= x and u < x and not (x <= u) and u <= u and not (u < u)
    assert x >= u and x > u
    assert x.implies(y) == ~x | y and x.equiv(y) == ~(x ^ y)
    assert int(~x) == -int(x) and int(bdd.true) == -int(bdd.false)
    assert str(x) == '@' + str(int(x))


def test_functions_are_immutable_values(bdd):
    u = bdd.add_expr(r'x /\ y')
    assert copy.copy(u) is u and copy.deepcopy({'u': u})['u'] is u
    assert bool(bdd.false) and bool(u)
    with pytest.raises(AttributeError):
        u.var = 'y'
    with pytest.raises(TypeError):
        class Derived(quorl.BDD):  # a subclass could hide cycles from the collector
            pass


def test_sizes_count_the_live_functions(bdd):
    u = bdd.add_expr(r'x /\ y')
    w = bdd.add_expr(r'x \/ z')
    assert len(bdd) == quorl.count_nodes([u, w]) == 5
    assert bdd.statistics()['n_functions'] == 2
    del u, w
    assert len(bdd) == 0
    assert bdd.statistics()['n_vars'] == 3
    assert bdd.var('x') in bdd


_BINARY = {
    'and': operator.and_, '/\\': operator.and_, '&': operator.and_, '&&': operator.and_,
    'or': operator.or_, '\\/': operator.or_, '|': operator.or_, '||': operator.or_,
    'xor': operator.xor, '#': operator.xor, '^': operator.xor,
    'implies': lambda a, b: (not a) or b, '=>': lambda a, b: (not a) or b,
    '->': lambda a, b: (not a) or b,
    'equiv': operator.eq, '<=>': operator.eq, '<->': operator.eq,
    'diff': lambda a, b: a and not b, '-': lambda a, b: a and not b,
}


@pytest.mark.parametrize('op', sorted(_BINARY))
def test_apply_binary_operators(bdd, op):
    u = bdd.apply(op, bdd.var('x'), bdd.var('y'))
    want = {tuple(sorted({'x': a, 'y': b}.items()))
            for a, b in itertools.product([False, True], repeat=2) if _BINARY[op](a, b)}
    assert truth_table(bdd, u, ['x', 'y']) == want


def test_apply_unary_and_ternary(bdd):
    x, y, z = (bdd.var(n) for n in 'xyz')
    for op in ('not', '!', '~'):
        assert bdd.apply(op, x) == ~x
    assert bdd.apply('ite', x, y, z) == bdd.ite(x, y, z) == (x & y) | (~x & z)


@pytest.mark.parametrize('args, message', [
    (('nand', 'x', 'y'), 'apply: unknown operator "nand"'),
    (('and', 'x'), 'apply: operator "and" takes 2 operands, given 1'),
    (('not', 'x', 'y'), 'apply: operator "not" takes 1 operand, given 2'),
    (('ite', 'x', 'y'), 'apply: operator "ite" takes 3 operands, given 2'),
    (('or', 'x', None, 'y'), 'apply: operator "or" takes 2 operands, given 2'),
])
def test_apply_errors(bdd, args, message):
    op, *names = args
    operands = [None if n is None else bdd.var(n) for n in names]
    with pytest.raises(ValueError) as e:
        bdd.apply(op, *operands)
    assert str(e.value) == message


# --- Substitution, quantification, counting ---------------------------------------


def test_let_assigns_renames_and_composes(bdd):
    x, y, z = (bdd.var(n) for n in 'xyz')
    u = (x & ~y) | z
    assert bdd.let({'x': True, 'z': False}, u) == ~y
    assert bdd.let({'x': 'y', 'y': 'x'}, u) == (y & ~x) | z
    assert bdd.let({'z': x & y}, u) == x
    assert bdd.let({'x': False, 'y': 'z', 'z': ~x}, u) == ~x
    assert bdd.let({}, u) == u
    assert u.let(x=True, z=False) == ~y
    with pytest.raises(TypeError, match=r'^let: the value for "x" must be a bool, '
                                        r'a variable name or a quorl.Function, not int$'):
        bdd.let({'x': 1}, u)


def test_quantifiers(bdd):
    u = bdd.add_expr(r'(x /\ y) \/ z')
    assert bdd.exist({'x'}, u) == bdd.add_expr(r'y \/ z')
    assert bdd.exist('x', u) == bdd.exist(['x'], u) == u.exist('x')
    assert bdd.forall(['y', 'z'], u) == bdd.false
    assert bdd.forall(['z'], bdd.add_expr(r'x \/ z')) == bdd.var('x') == u.forall('y', 'z') | bdd.var('x')
    assert bdd.quantify(u, ['x', 'y']) == bdd.true
    assert bdd.quantify(u, ['x'], forall=True) == bdd.var('z')
    v = bdd.add_expr('y <-> z')
    assert bdd.and_exists(u, v, ['y']) == bdd.exist(['y'], u & v)
    assert quorl.and_exists(u, v, {'y', 'z'}) == bdd.exist(['y', 'z'], u & v)


def test_count_is_exact(bdd):
    u = bdd.add_expr(r'x \/ y')
    assert bdd.count(u) == 3 and u.count() == 3
    assert bdd.count(u, nvars=3) == 6 and bdd.count(u, 300) == 3 * 2 ** 298
    assert bdd.count(bdd.false) == 0 and bdd.count(bdd.true) == 1
    assert bdd.count(bdd.true, nvars=500) == 2 ** 500
    with pytest.raises(ValueError, match=r'^count: nvars = 1 is less than the 2 variables '
                                         r'the function depends on$'):
        bdd.count(u, 1)
    with pytest.raises(TypeError, match=r'^count: nvars must be an int, not float$'):
        bdd.count(u, 2.0)
    with pytest.raises(OverflowError, match=r'^count: nvars is too large \(at most 2147483647\)$'):
        bdd.count(u, nvars=2 ** 64)


def test_count_beyond_the_digits_of_int_from_str():
    # 2**15000 - 1 has 4,516 decimal digits, more than int(str) accepts; the
    # count is made from its bytes.
    b = quorl.BDD()
    names = [f'v{i}' for i in range(15000)]
    b.declare(*names)
    u = ~b.cube({n: False for n in names})
    assert b.count(u) == 2 ** 15000 - 1 == u.count()
    assert b.count(u, nvars=15003) == (2 ** 15000 - 1) * 8


@pytest.mark.parametrize('call, message', [
    (lambda b: b.add_var('w', level=2 ** 70), 'add_var: level is too large'),
    (lambda b: b.var_at_level(2 ** 70), 'var_at_level: level is too large'),
    (lambda b: b.var_at_level(-2 ** 70), 'var_at_level: level is too small'),
    (lambda b: quorl.BDD({'a': 2 ** 40}), 'BDD: a level is too large (1099511627776)'),
])
def test_huge_ints_raise_overflow_error_naming_the_argument(bdd, call, message):
    with pytest.raises(OverflowError) as e:
        call(bdd)
    assert str(e.value) == message


def test_pick_and_pick_iter(bdd):
    u = bdd.add_expr(r'x /\ ~ y')
    assert bdd.pick(u) == {'x': True, 'y': False} == u.pick()
    assert bdd.pick(bdd.false) is None
    assert list(bdd.pick_iter(bdd.false)) == []
    assert list(bdd.pick_iter(bdd.true)) == [{}]
    got = list(bdd.pick_iter(u, care_vars={'y', 'z'}))
    assert sorted(tuple(sorted(a.items())) for a in got) == [
        (('x', True), ('y', False), ('z', False)), (('x', True), ('y', False), ('z', True))]
    # Lazy: the first few of 2^200 assignments.
    b = quorl.BDD()
    names = [f'v{i}' for i in range(200)]
    b.declare(*names)
    first = list(itertools.islice(b.pick_iter(b.true, care_vars=names), 3))
    assert len(first) == 3 and all(len(a) == 200 for a in first) and first[0] != first[1]


def test_cube(bdd):
    x, y, z = (bdd.var(n) for n in 'xyz')
    assert bdd.cube({'x': True, 'z': False}) == x & ~z
    assert bdd.cube(['x', 'y']) == bdd.cube({'y', 'x'}) == x & y
    assert bdd.cube({}) == bdd.true
    with pytest.raises(TypeError, match=r'^cube: the value for "x" must be a bool, not int$'):
        bdd.cube({'x': 1})


def test_statistics_show_the_table_that_does_the_work(bdd):
    x, y, z = (bdd.var(n) for n in 'xyz')
    s0 = bdd.statistics()
    u = (x & y) | z
    s1 = bdd.statistics()
    again = (x & y) | z
    s2 = bdd.statistics()
    assert again == u
    assert s1['cache_lookups'] > s0['cache_lookups']
    assert (s2['cache_lookups'] - s1['cache_lookups'], s2['cache_hits'] - s1['cache_hits']) == (2, 2)
    assert s2['ite_cache_lookups'] == s0['ite_cache_lookups']  # the operators leave it idle
    bdd.ite(x, y, z)
    assert bdd.statistics()['ite_cache_lookups'] > s0['ite_cache_lookups']


def test_collect_garbage_keeps_every_held_function(bdd):
    x, y, z = (bdd.var(n) for n in 'xyz')
    kept = [(x ^ y) & z, x | ~z]
    for i in range(200):
        _ = (x ^ y) | (z & x)
    before = bdd.statistics()['total_nodes']
    bdd.collect_garbage()
    assert bdd.statistics()['total_nodes'] <= before
    assert kept == [bdd.add_expr(r'(x ^ y) /\ z'), bdd.add_expr(r'x \/ ~ z')]


def test_the_names_dd_programs_use_beside_the_operations(bdd):
    x, y = bdd.var('x'), bdd.var('y')
    u = x & ~y
    assert bdd.var_levels == bdd.vars == {'x': 0, 'y': 1, 'z': 2}
    assert u in bdd and bdd.true in bdd
    bdd.incref(u)
    bdd.decref(u)
    bdd.decref(u)  # no reference counts to run out
    assert u == bdd.add_expr(r'x /\ ~ y')
    bdd.assert_consistent()
    # int and _add_int invert each other; true is 1 and false -1, as in dd.
    assert (int(bdd.true), int(bdd.false)) == (1, -1)
    for f in (u, ~u, x, ~y, bdd.true, bdd.false, u.low, u.high):
        assert bdd._add_int(int(f)) == f
    assert int(~u) == -int(u) and int(bdd.add_expr(r'x /\ ~ y')) == int(u) == u.node
    # ref: the Function objects that hold the node, either edge.
    w = ~u
    assert (u.ref, w.ref, x.ref) == (2, 2, 1)
    del w
    assert u.ref == 1


@pytest.mark.parametrize('number, error, message', [
    (12345, ValueError, '_add_int: 12345 is not the number of a node of this BDD'),
    (0, ValueError, '_add_int: 0 is not the number of a node of this BDD'),
    (2 ** 70, OverflowError, '_add_int: the number is too large'),
    (True, TypeError, '_add_int: the number must be an int, not bool'),
])
def test_add_int_refuses_what_is_not_a_node_of_this_bdd(bdd, number, error, message):
    with pytest.raises(error) as e:
        bdd._add_int(number)
    assert str(e.value) == message
    other = quorl.BDD()
    other.declare('x')
    with pytest.raises(ValueError, match=r'is not the number of a node of this BDD$'):
        bdd._add_int(int(other.var('x')))


def test_image_preimage_and_copy_bdd_as_in_dd():
    b = quorl.BDD()
    b.declare('x', 'y', "x'", "y'")
    # A counter of two bits: x flips every step, y flips when x was true.
    trans = b.add_expr(r"(x' <-> ~ x) /\ (y' <-> (y ^ x))")
    primed, unprimed = {"x'": 'x', "y'": 'y'}, {'x': "x'", 'y': "y'"}
    s0 = b.add_expr(r'~ x /\ ~ y')
    s1 = quorl.image(trans, s0, primed, {'x', 'y'})
    assert s1 == b.add_expr(r'x /\ ~ y')
    assert quorl.image(trans, s1, primed, ['x', 'y']) == b.add_expr(r'~ x /\ y')
    assert quorl.preimage(trans, s1, unprimed, {"x'", "y'"}) == s0
    both = s0 | s1
    assert quorl.preimage(trans, both, unprimed, {"x'", "y'"}) == b.add_expr(r'(x /\ y) \/ (~ x /\ ~ y)')
    # With forall the quantifier is universal: here nothing holds for every
    # next state.
    assert quorl.image(trans, b.true, primed, {'x', 'y'}, forall=True) == b.false
    assert quorl.preimage(trans, b.true, unprimed, {"x'", "y'"}, forall=True) == b.false
    with pytest.raises(TypeError, match=r'^image: rename must be a dict of variable names, not list$'):
        quorl.image(trans, s0, ["x'"], {'x'})
    other = quorl.BDD()
    other.declare('y', 'x')
    assert quorl.copy_bdd(s1, other) == other.add_expr(r'x /\ ~ y')


# --- Several BDD objects -------------------------------------------------------------


def test_objects_have_their_own_variables_and_levels():
    a, b = quorl.BDD(), quorl.BDD()
    a.declare('x', 'y')
    b.declare('y', 'x', 'w')
    assert a.vars == {'x': 0, 'y': 1} and b.vars == {'y': 0, 'x': 1, 'w': 2}
    assert a.var('x').level == 0 and b.var('x').level == 1
    assert a.true.bdd is a and b.true.bdd is b
    u = a.add_expr(r'x /\ ~ y')
    assert len(a) == 3 and len(b) == 0
    assert a.statistics()['n_vars'] == 2 and b.statistics()['n_vars'] == 3


def test_copy_between_objects_by_name():
    a, b = quorl.BDD(), quorl.BDD()
    a.declare('x', 'y', 'z')
    b.declare('z', 'y', 'x')
    u = a.add_expr(r'(x /\ y) \/ ~ z')
    v = a.copy(u, b)
    assert v.bdd is b and v == b.add_expr(r'(x /\ y) \/ ~ z')
    assert b.copy(v, a) == u
    assert a.copy(u, a) == u
    c = quorl.BDD()
    c.declare('x', 'y')
    with pytest.raises(quorl.UnknownVariableError,
                       match=r'^copy: variable "z" is not declared in the target BDD$'):
        a.copy(u, c)
    quorl.copy_vars(a, c)
    assert c.vars == {'x': 0, 'y': 1, 'z': 2}
    assert a.copy(u, c) == c.add_expr(r'(x /\ y) \/ ~ z')


@pytest.mark.parametrize('mix, op', [
    (lambda u, v: u & v, '&'),
    (lambda u, v: u | v, '|'),
    (lambda u, v: u ^ v, '^'),
    (lambda u, v: u == v, '=='),
    (lambda u, v: u <= v, '<='),
    (lambda u, v: u.implies(v), 'implies'),
    (lambda u, v: u.bdd.ite(u, v, u), 'ite'),
    (lambda u, v: u.bdd.apply('and', u, v), 'apply'),
    (lambda u, v: quorl.and_exists(u, v, []), 'and_exists'),
    (lambda u, v: quorl.count_nodes([u, v]), 'count_nodes'),
])
def test_functions_of_two_objects_never_mix(mix, op):
    a, b = quorl.BDD(), quorl.BDD()
    a.declare('x')
    b.declare('x')
    with pytest.raises(ValueError) as e:
        mix(a.var('x'), b.var('x'))
    assert str(e.value) == (f'{op}: the functions belong to different BDD managers '
                            '(copy(u, other) moves a function into another manager)')


@pytest.mark.parametrize('call, op', [
    (lambda a, v: a.let({'x': v}, a.var('x')), 'let'),
    (lambda a, v: a.exist(['x'], v), 'exist'),
    (lambda a, v: a.count(v), 'count'),
    (lambda a, v: a.to_expr(v), 'to_expr'),
    (lambda a, v: a.succ(v), 'succ'),
    (lambda a, v: a.find_or_add('x', v, v), 'find_or_add'),
    (lambda a, v: a.dump('never-written.quorl', [v]), 'dump'),
    (lambda a, v: v in a, 'in'),
    (lambda a, v: a.incref(v), 'incref'),
    (lambda a, v: a.decref(v), 'decref'),
    (lambda a, v: a.to_infix(v), 'to_infix'),
])
def test_a_function_of_another_object_is_refused(call, op):
    a, b = quorl.BDD(), quorl.BDD()
    a.declare('x')
    b.declare('x')
    with pytest.raises(ValueError) as e:
        call(a, b.var('x'))
    assert str(e.value) == (f'{op}: the function belongs to another BDD manager '
                            '(copy(u, other) moves a function into another manager)')


def test_keyword_arguments(bdd):
    x, y, z = (bdd.var(n) for n in 'xyz')
    assert bdd.ite(g=x, u=y, v=z) == bdd.ite(x, y, v=z) == bdd.ite(x, y, z)
    assert bdd.apply('and', u=x, v=y) == bdd.apply(op='or', u=x, v=y) & (x & y)
    assert bdd.apply('ite', x, y, w=z) == bdd.ite(x, y, z)


@pytest.mark.parametrize('call, message', [
    (lambda b, x: b.ite(x, x), "ite() missing required argument 'v'"),
    (lambda b, x: b.ite(x, x, x, x), 'ite() takes at most 3 arguments (4 given)'),
    (lambda b, x: b.ite(x, x, v=x, h=x), "ite() got an unexpected keyword argument 'h'"),
    (lambda b, x: b.ite(x, x, x, g=x), "ite() got multiple values for argument 'g'"),
    (lambda b, x: b.ite(x, 'y', x), 'ite: u must be a quorl.Function, not str'),
    (lambda b, x: b.apply(x, x), 'apply: op must be a str, not Function'),
    (lambda b, x: b.var(3), 'var: the variable name must be a str, not int'),
])
def test_argument_errors_of_the_fast_methods(bdd, call, message):
    with pytest.raises(TypeError) as e:
        call(bdd, bdd.var('x'))
    assert str(e.value) == message


def test_wrong_argument_types_raise_type_error(bdd):
    with pytest.raises(TypeError, match=r'^declare: a variable name must be a str, not int$'):
        bdd.declare('a', 3)
    with pytest.raises(TypeError, match=r'^a variable name must be a str, not int$'):
        bdd.exist([1], bdd.true)
    with pytest.raises(TypeError, match=r'^apply: u must be a quorl.Function, not str$'):
        bdd.apply('not', 'x')
    with pytest.raises(TypeError):
        bdd.var('x') & True
    with pytest.raises(TypeError):
        quorl.Function()
    with pytest.raises(TypeError, match=r'^in: the left operand must be a quorl.Function, not str$'):
        'x' in bdd


def test_every_public_name_has_a_docstring():
    for owner in (quorl, quorl.BDD, quorl.Function):
        for name in dir(owner):
            if name.startswith('_') and name not in ('__len__', '__contains__', '__le__', '__lt__', '__int__'):
                continue
            value = getattr(owner, name)
            if isinstance(value, (str, int)):
                continue
            assert value.__doc__ and value.__doc__.strip(), f'{owner.__name__}.{name}'
