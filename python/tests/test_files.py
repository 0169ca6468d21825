"""dump and load: the library's format round trips, pictures, and the errors."""
import os
import shutil

import pytest

import quorl


@pytest.fixture
def bdd():
    b = quorl.BDD()
    b.declare('x', 'y', 'z')
    return b


def test_named_roots_round_trip_into_any_object(bdd, tmp_path):
    path = tmp_path / 'f.quorl'
    u = bdd.add_expr(r'(x /\ ~ y) \/ z')
    bdd.dump(path, {'u': u, 'not u': ~u, 'c': bdd.true})
    assert bdd.load(path) == {'u': u, 'not u': ~u, 'c': bdd.true}

    fresh = quorl.BDD()
    loaded = fresh.load(str(path))
    assert fresh.vars == {'x': 0, 'y': 1, 'z': 2}
    assert loaded['u'] == fresh.add_expr(r'(x /\ ~ y) \/ z') and loaded['not u'] == ~loaded['u']

    reversed_order = quorl.BDD()
    reversed_order.declare('w', 'z', 'y')
    loaded = reversed_order.load(path)
    assert reversed_order.vars == {'w': 0, 'z': 1, 'y': 2, 'x': 3}
    assert loaded['u'] == reversed_order.add_expr(r'(x /\ ~ y) \/ z')


def test_unnamed_or_repeated_names_load_as_a_list(bdd, tmp_path):
    x, y = bdd.var('x'), bdd.var('y')
    bdd.dump(tmp_path / 'a.quorl', [x & y, x, bdd.false])
    assert bdd.load(tmp_path / 'a.quorl') == [x & y, x, bdd.false]
    text = (tmp_path / 'a.quorl').read_text()
    (tmp_path / 'b.quorl').write_text(text.replace('\n3 0\n', '\n3 0 same\n').replace('\n2 0\n', '\n2 0 same\n'))
    assert bdd.load(tmp_path / 'b.quorl') == [x & y, x, bdd.false]


def test_the_file_holds_the_users_names(tmp_path):
    b = quorl.BDD()
    b.declare('1', 'a name with spaces')
    u = b.add_expr('TRUE') & b.var('1') & ~b.var('a name with spaces')
    b.dump(tmp_path / 'n.quorl', {'f': u})
    lines = (tmp_path / 'n.quorl').read_text().splitlines()
    assert lines[:4] == ['quorl-bdd 1', 'variables 2', '1', 'a name with spaces']
    other = quorl.BDD()
    assert other.load(tmp_path / 'n.quorl')['f'] == other.var('1') & ~other.var('a name with spaces')


@pytest.mark.parametrize('content, message', [
    ('hello\n', 'line 1: not a quorl-bdd file (expected "quorl-bdd 1")'),
    ('quorl-bdd 1\nvariables 1\nx\nnodes 1\n1 0 0 1 0 0\nroots 1\n2 0\nend\n',
     'line 7: root node 2 does not exist'),
    ('quorl-bdd 1\nvariables 2\nx\n', 'line 4: unexpected end of file, expected a variable name'),
    ('quorl-bdd 1\nvariables 2\nx\nx\n', 'line 4: duplicate variable name "x" (first on line 3)'),
])
def test_a_malformed_file_names_the_file_and_line_and_declares_nothing(bdd, tmp_path, content, message):
    path = tmp_path / 'bad.quorl'
    path.write_text(content)
    with pytest.raises(ValueError) as e:
        bdd.load(path)
    assert str(e.value) == f'{path}: {message}'
    assert bdd.vars == {'x': 0, 'y': 1, 'z': 2}


def test_file_errors_are_os_errors(bdd, tmp_path):
    with pytest.raises(FileNotFoundError):
        bdd.load(tmp_path / 'missing.quorl')
    with pytest.raises(FileNotFoundError):
        bdd.dump(tmp_path / 'no' / 'such' / 'dir.quorl', [bdd.true])


@pytest.mark.parametrize('call, error, message', [
    (lambda b, d: b.dump(d / 'f.json', [b.true]), ValueError,
     'dump: unknown file type "json" of "{d}/f.json" (known: dot, svg, png, pdf, quorl)'),
    (lambda b, d: b.dump(d / 'noext', [b.true]), ValueError,
     'dump: unknown file type "" of "{d}/noext" (known: dot, svg, png, pdf, quorl)'),
    (lambda b, d: b.dump(d / 'f.quorl', {'two\nlines': b.true}), ValueError,
     'dump: a root name cannot contain a line break'),
    (lambda b, d: b.dump(d / 'f.quorl', [b.true, 'x']), TypeError,
     'dump: a root must be a quorl.Function, not str'),
    (lambda b, d: b.dump(d / 'f.quorl', {1: b.true}), TypeError, 'dump: root names must be str'),
])
def test_dump_errors(bdd, tmp_path, call, error, message):
    with pytest.raises(error) as e:
        call(bdd, tmp_path)
    assert str(e.value) == message.format(d=tmp_path)
    assert list(tmp_path.iterdir()) == []


def test_a_variable_name_with_a_line_break_cannot_be_saved(tmp_path):
    b = quorl.BDD()
    b.declare('two\nlines')
    with pytest.raises(ValueError, match=r'^dump: the variable name "two\nlines" contains a line break, '
                                         r'which the file format cannot hold$'):
        b.dump(tmp_path / 'f.quorl', [b.var('two\nlines')])


def test_filetype_overrides_the_extension(bdd, tmp_path):
    bdd.dump(tmp_path / 'f.txt', [bdd.var('x')], filetype='quorl')
    assert bdd.load(tmp_path / 'f.txt') == [bdd.var('x')]
    bdd.dump(tmp_path / 'g.txt', [bdd.var('x')], filetype='DOT')
    assert (tmp_path / 'g.txt').read_text().startswith('digraph')


def test_dot_pictures_show_the_users_names(bdd, tmp_path):
    u = bdd.add_expr(r'x /\ ~ z')
    bdd.dump(tmp_path / 'f.dot', {'my root': u})
    text = (tmp_path / 'f.dot').read_text()
    assert 'label="my root"' in text
    labels = sorted(line.split('label=')[1].rstrip('];') for line in text.splitlines() if 'shape=circle' in line)
    assert labels == ['"x"', '"z"']
    assert ':' not in text.split('{', 1)[1].replace('rank=same;', '')


@pytest.mark.skipif(shutil.which('dot') is None, reason="Graphviz's dot is not installed")
@pytest.mark.parametrize('ext, magic', [('svg', b'<?xml'), ('png', b'\x89PNG'), ('pdf', b'%PDF')])
def test_graphviz_draws_the_picture(bdd, tmp_path, ext, magic):
    bdd.dump(tmp_path / f'f.{ext}', [bdd.add_expr('x ^ y')])
    assert (tmp_path / f'f.{ext}').read_bytes().startswith(magic)


def test_a_missing_dot_program_is_a_clear_error(bdd, tmp_path, monkeypatch):
    monkeypatch.setenv('PATH', str(tmp_path))
    with pytest.raises(FileNotFoundError) as e:
        bdd.dump(tmp_path / 'f.svg', [bdd.true])
    assert str(e.value) == ("dump: writing a .svg file needs Graphviz's dot program, which is not on PATH "
                            "(install Graphviz, or dump to a .dot file)")
    assert not os.path.exists(tmp_path / 'f.svg')


hypothesis = pytest.importorskip('hypothesis')
from hypothesis import given, strategies as st  # noqa: E402

from test_properties import NAMES, build, cases  # noqa: E402


@given(st.lists(cases(), min_size=1, max_size=4), st.permutations(NAMES))
def test_random_functions_round_trip(tmp_path_factory, many, order):
    path = tmp_path_factory.mktemp('rt') / 'f.quorl'
    a = quorl.BDD()
    a.declare(*NAMES)
    us = {f'f{i}': build(a, e) for i, (_, e) in enumerate(many)}
    a.dump(path, us)
    assert a.load(path) == us
    b = quorl.BDD()
    b.declare(*order)
    loaded = b.load(path)
    assert loaded == {k: build(b, e) for k, (_, e) in zip(us, many)}
