"""add_expr's syntax: precedence, quantifiers, names, and its errors."""
import pytest

import quorl


@pytest.fixture
def bdd():
    b = quorl.BDD()
    b.declare('x', 'y', 'z', "x'", 'a.b')
    return b


@pytest.mark.parametrize('text, build', [
    (r'x \/ y /\ z', lambda x, y, z: x | (y & z)),
    (r'x ^ y \/ z', lambda x, y, z: x ^ (y | z)),
    (r'x # y | z', lambda x, y, z: x ^ (y | z)),
    (r'x - y ^ z', lambda x, y, z: x & ~(y ^ z)),
    (r'x -> y - z', lambda x, y, z: x.implies(y & ~z)),
    (r'x <-> y -> z', lambda x, y, z: x.equiv(y.implies(z))),
    (r'x -> y -> z', lambda x, y, z: (x.implies(y)).implies(z)),
    (r'x => y <=> z', lambda x, y, z: (x.implies(y)).equiv(z)),
    (r'x - y - z', lambda x, y, z: (x & ~y) & ~z),
    (r'~ x /\ y', lambda x, y, z: ~x & y),
    (r'! ! ~x', lambda x, y, z: ~x),
    (r'x && y || z', lambda x, y, z: (x & y) | z),
    (r'ite(x, y, z)', lambda x, y, z: (x & y) | (~x & z)),
    (r'ite(x /\ y, TRUE, False)', lambda x, y, z: x & y),
    (r'True /\ ~FALSE /\ TRUE', lambda x, y, z: x.bdd.true),
    (r'\E x: x /\ y', lambda x, y, z: y),
    (r'y /\ \E x: x /\ ~ y', lambda x, y, z: x.bdd.false),
    (r'\A x, y: x \/ y \/ z', lambda x, y, z: z),
    (r'(\E y: y /\ z) \/ x', lambda x, y, z: z | x),
    (r'\E x: \A y: x <-> y', lambda x, y, z: x.bdd.false),
    ('x\n/\\\ty', lambda x, y, z: x & y),
])
def test_precedence_and_forms(bdd, text, build):
    x, y, z = (bdd.var(n) for n in 'xyz')
    assert bdd.add_expr(text) == build(x, y, z)


def test_names_may_hold_primes_and_dots(bdd):
    assert bdd.add_expr(r"x' /\ a.b") == bdd.var("x'") & bdd.var('a.b')


@pytest.mark.parametrize('text, position, message', [
    ('', 0, 'expected an operand, found the end'),
    ('x /\\', 4, 'expected an operand, found the end'),
    ('x y', 2, 'expected an operator or the end of the expression, found "y"'),
    ('(x', 2, 'expected ")", found the end'),
    ('x )', 2, 'expected an operator or the end of the expression, found ")"'),
    ('ite(x, y)', 8, 'expected ",", found ")"'),
    ('ite x', 4, 'expected "(" after ite, found "x"'),
    ('x $ y', 2, 'unexpected character "$"'),
    ('x \\ y', 2, 'unexpected character "\\"'),
    ('x \u00e9', 2, 'unexpected character "\u00e9"'),
    ('x /\\ \U0001F600', 5, 'unexpected character "\U0001F600"'),
    ('\\E : x', 3, 'expected a variable name, found ":"'),
    ('\\E x x', 5, 'expected ":" after the quantified variables, found "x"'),
    ('\\A x, : x', 6, 'expected a variable name, found ":"'),
    ('x /\\ ~', 6, 'expected an operand, found the end'),
])
def test_syntax_errors_name_the_position(bdd, text, position, message):
    with pytest.raises(quorl.ParseError) as e:
        bdd.add_expr(text)
    assert e.value.position == position
    assert str(e.value) == (f'syntax error at position {position}: {message}\n'
                            f'  {text}\n  {" " * position}^')
    assert isinstance(e.value, ValueError)


def test_undeclared_names_raise_unknown_variable_with_the_position(bdd):
    with pytest.raises(quorl.UnknownVariableError) as e:
        bdd.add_expr(r'x /\ q')
    assert str(e.value) == 'undeclared variable "q" at position 5'
    with pytest.raises(quorl.UnknownVariableError) as e:
        bdd.add_expr(r'\E w: x')
    assert str(e.value) == 'undeclared variable "w" at position 3'


def test_deep_nesting_is_refused_not_a_crash(bdd):
    assert bdd.add_expr('(' * 1500 + 'x' + ')' * 1500) == bdd.var('x')
    assert bdd.add_expr('~' * 100001 + 'x') == ~bdd.var('x')
    with pytest.raises(quorl.ParseError) as e:
        bdd.add_expr('(' * 5000 + 'x' + ')' * 5000)
    assert e.value.position == 2000
    assert str(e.value).startswith('syntax error at position 2000: expression nested too deeply, found "("')


@pytest.mark.parametrize('text, printed, infix', [
    ('TRUE', 'TRUE', 'TRUE'),
    ('FALSE', 'FALSE', 'FALSE'),
    ('x', 'x', 'x'),
    ('~ x', '(~ x)', '(~ x)'),
    (r'x /\ y', 'ite(x, y, FALSE)', r'(x /\ y)'),
    (r'x \/ y', 'ite(x, TRUE, y)', r'(x \/ y)'),
    ('x -> y', 'ite(x, y, TRUE)', '(x -> y)'),
    # The then edge of a node is never complemented: the complement moves up.
    ('x ^ y', '(~ ite(x, y, (~ y)))', '(~ ite(x, y, (~ y)))'),
    (r'x /\ ~ y', '(~ ite(x, y, TRUE))', '(~ (x -> y))'),
    (r'~ x /\ y /\ z', '(~ ite(x, TRUE, (~ ite(y, z, FALSE))))', r'(~ (x \/ (~ (y /\ z))))'),
])
def test_to_expr_in_the_form_dd_writes_and_to_infix(bdd, text, printed, infix):
    u = bdd.add_expr(text)
    assert bdd.to_expr(u) == printed == u.to_expr()
    assert bdd.to_infix(u) == infix == u.to_infix()
    assert bdd.add_expr(printed) == u == bdd.add_expr(infix)


def test_to_expr_is_linear_in_its_text(bdd):
    # A conjunction of 100,000 variables: the text is written in one pass,
    # with no recursion along the depth (which would need memory quadratic
    # in it, or overflow the stack).
    b = quorl.BDD()
    names = [f'v{i}' for i in range(100_000)]
    b.declare(*names)
    u = b.cube(names)
    text = b.to_expr(u)
    assert text == ''.join(f'ite({n}, ' for n in names[:-1]) + names[-1] + ', FALSE)' * (len(names) - 1)
    assert b.to_infix(u).startswith(r'(v0 /\ (v1 /\ ')
