"""Quantification and substitution after the order changed: what the library
keeps about a variable set or a substitution (its lowest level) follows
every new order and every variable added at a level.

Python changes the order only through reorder (a given order, or sifting)
and add_var with a level; C code that calls the library's reordering
directly is not reachable from here (the C++ tests cover it). The same
sets and substitutions are used before and after each change, so that the
results after it come from what was registered before it."""
import pytest

import quorl


def fresh():
    b = quorl.BDD()
    b.declare('x', 'y', 'z')
    # Registered under the creation order, x on top.
    assert b.exist(['x'], b.add_expr(r'x /\ y')) == b.var('y')
    assert b.let({'x': 'z'}, b.add_expr(r'x /\ y')) == b.add_expr(r'z /\ y')
    return b


CHANGES = [
    pytest.param(lambda b: b.reorder({'y': 0, 'z': 1, 'x': 2}), id='x to the bottom'),
    pytest.param(lambda b: quorl.reorder(b, {'y': 0, 'x': 1, 'z': 2}), id='swap of the top two'),
    pytest.param(lambda b: b.add_var('w', level=0), id='a variable on top'),
]


@pytest.mark.parametrize('change', CHANGES)
def test_sets_and_substitutions_follow_the_new_order(change):
    b = fresh()
    change(b)
    b.declare('w')
    assert b.exist(['x'], b.add_expr(r'x /\ z')) == b.var('z')
    assert b.exist(['x'], b.add_expr(r'w /\ x')) == b.var('w')
    assert b.let({'x': 'z'}, b.add_expr(r'x /\ y')) == b.add_expr(r'z /\ y')
    assert b.let({'x': 'z'}, b.add_expr(r'w /\ x')) == b.add_expr(r'w /\ z')


def test_a_variable_on_top_is_quantified_below_it():
    b = quorl.BDD()
    b.declare('x', 'y')
    assert b.exist(['y'], b.add_expr(r'x /\ y')) == b.var('x')
    b.add_var('w', level=0)
    assert b.exist(['y'], b.add_expr(r'w /\ y')) == b.var('w')
