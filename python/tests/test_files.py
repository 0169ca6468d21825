"""dump and load: the library's format round trips, pictures, and the errors."""
import json
import os
import shutil

import pytest

import quorl


@pytest.fixture
def bdd():
    b = quorl.BDD()
    b.declare('x', 'y', 'z')
    return b


def assert_refused(bdd, path, message):
    """Loading path fails with the path and message, and declares nothing."""
    with pytest.raises(ValueError) as e:
        bdd.load(path)
    assert str(e.value) == f'{path}: {message}'
    assert bdd.vars == {'x': 0, 'y': 1, 'z': 2}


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
    assert_refused(bdd, path, message)


def test_a_file_that_is_not_utf8_is_refused_at_load_with_its_line(bdd, tmp_path):
    path = tmp_path / 'f.quorl'
    path.write_bytes(b'quorl-bdd 1\nvariables 2\nx\n\xe9t\xe9\nnodes 0\nroots 0\nend\n')
    assert_refused(bdd, path, 'line 4: not UTF-8 text (names must be UTF-8)')


@pytest.mark.parametrize('ext', ['quorl', 'json'])
def test_dump_without_roots_saves_every_live_function(bdd, tmp_path, ext):
    u, v = bdd.add_expr(r'x /\ y'), bdd.add_expr('~ z')
    again = bdd.add_expr(r'y /\ x')  # the same function as u: saved once
    bdd.dump(tmp_path / f'all.{ext}')
    fresh = quorl.BDD()
    assert fresh.load(tmp_path / f'all.{ext}') == [fresh.add_expr(r'x /\ y'), fresh.add_expr('~ z')]
    del again, u, v


def test_file_errors_are_os_errors(bdd, tmp_path):
    with pytest.raises(FileNotFoundError):
        bdd.load(tmp_path / 'missing.quorl')
    with pytest.raises(FileNotFoundError):
        bdd.dump(tmp_path / 'no' / 'such' / 'dir.quorl', [bdd.true])


@pytest.mark.parametrize('call, error, message', [
    (lambda b, d: b.dump(d / 'f.jpg', [b.true]), ValueError,
     'dump: unknown file type "jpg" of "{d}/f.jpg" (known: dot, svg, png, pdf, quorl, json)'),
    (lambda b, d: b.dump(d / 'noext', [b.true]), ValueError,
     'dump: unknown file type "" of "{d}/noext" (known: dot, svg, png, pdf, quorl, json)'),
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


# --- dd's JSON format ----------------------------------------------------------------


def test_json_is_the_shape_dd_writes(bdd, tmp_path):
    u = bdd.add_expr(r'(x /\ ~ y) \/ z')
    bdd.dump(tmp_path / 'f.json', {'u': u, 'not u': ~u, 't': bdd.true, 'f': bdd.false})
    assert json.loads((tmp_path / 'f.json').read_text()) == {
        'level_of_var': {'x': 0, 'y': 1, 'z': 2},
        'roots': {'u': 3, 'not u': -3, 't': 'T', 'f': 'F'},
        # children first; a node's high edge is never complemented
        '1': [2, 'F', 'T'],
        '2': [1, 'T', 1],
        '3': [0, 1, 2],
    }
    bdd.dump(tmp_path / 'g.json', [~u, bdd.var('z')])
    assert json.loads((tmp_path / 'g.json').read_text())['roots'] == [-3, 1]


def test_json_round_trips_with_complements_into_any_order(bdd, tmp_path):
    # x ^ y ^ z has complemented low edges at every level, and ~ of it a
    # complemented root.
    fs = {'xor': bdd.add_expr('x ^ y ^ z'), 'nxor': bdd.add_expr('~ (x ^ y ^ z)'),
          'mix': bdd.add_expr(r'ite(x, ~ y /\ z, y \/ ~ z)')}
    bdd.dump(tmp_path / 'f.json', fs)
    assert bdd.load(tmp_path / 'f.json') == fs
    other = quorl.BDD()
    other.declare('z', 'w', 'y')
    loaded = other.load(tmp_path / 'f.json')
    assert other.vars == {'z': 0, 'w': 1, 'y': 2, 'x': 3}
    assert loaded == {'xor': other.add_expr('x ^ y ^ z'), 'nxor': other.add_expr('~ (x ^ y ^ z)'),
                      'mix': other.add_expr(r'ite(x, ~ y /\ z, y \/ ~ z)')}
    bdd.dump(tmp_path / 'l.json', list(fs.values()))
    assert bdd.load(tmp_path / 'l.json') == list(fs.values())


def test_json_as_dd_writes_it_loads(bdd, tmp_path):
    # Node ids are whatever the writer numbers them with, nodes may follow
    # the roots or precede them, and whitespace is free.
    (tmp_path / 'dd.json').write_text(
        '{"9000000000": [1, "F", "T"],\n'
        ' "77": [0, -9000000000, "T"],\n'
        ' "level_of_var": {"a": 0, "b": 1}, "roots": [77, -77, "F"]}\n')
    got = bdd.load(tmp_path / 'dd.json')
    assert got == [bdd.add_expr(r'a \/ ~ b'), bdd.add_expr(r'~ a /\ b'), bdd.false]


@pytest.mark.parametrize('text, message', [
    ('', 'line 1: expected a JSON object, found the end of the file'),
    ('[1, 2]', 'line 1: expected a JSON object, found "["'),
    ('{"roots": []}', 'line 1: no "level_of_var"'),
    ('{"level_of_var": {}}', 'line 1: no "roots"'),
    ('{"level_of_var": {}, "roots": [], "roots": []}', 'line 1: the key "roots" appears twice'),
    ('{"level_of_var": {}, "roots": []} x', 'line 1: text after the JSON object'),
    ('{"level_of_var": {"a": 0, "b": 0}, "roots": []}',
     'line 1: "level_of_var" must give its 2 variables the levels 0 to 1, each once ("b": 0)'),
    ('{"level_of_var": {"a": 99999999999999999999}, "roots": []}',
     'line 1: a level 99999999999999999999 is out of range'),
    ('{"level_of_var": {"a": 0.5}, "roots": []}',
     'line 1: expected a level (an integer), found a number with a fraction or exponent'),
    ('{"level_of_var": {"a": 0}, "roots": [3]}', 'line 1: a root refers to node 3, which the file does not define'),
    ('{"level_of_var": {"a": 0}, "roots": [0]}',
     'line 1: 0 is not a reference (node ids are positive; "T" and "F" are the constants)'),
    ('{"level_of_var": {"a": 0}, "roots": ["X"]}',
     'line 1: the reference "X" is neither a node id nor "T" or "F"'),
    ('{"level_of_var": {"a": 0}, "roots": {"r": 1, "r": 1}}', 'line 1: the root "r" appears twice'),
    ('{"level_of_var": {"a": 0},\n"roots": [],\n"x": [0, "F", "T"]}',
     'line 3: the key "x" is not a node id (a positive integer below 2^63) nor "level_of_var" or "roots"'),
    ('{"level_of_var": {"a": 0}, "roots": [],\n"1": [0, "F", 2],\n"2": [0, "F", "T"]}',
     'line 2: node 1 refers to node 2, which is not defined before it'),
    ('{"level_of_var": {"a": 0}, "roots": [],\n"1": [1, "F", "T"]}',
     'line 2: node 1 has the level 1, outside 0 to 0'),
    ('{"level_of_var": {"a": 0, "b": 1}, "roots": [],\n"1": [0, "F", "T"],\n"2": [0, "F", 1]}',
     'line 3: node 2 has a successor that is not below its level'),
    ('{"level_of_var": {"a": 0}, "roots": [],\n"1": [0, "T", "F"]}',
     'line 2: node 1 has a complemented high edge (a node must be in its regular form)'),
    ('{"level_of_var": {"a": 0, "b": 1}, "roots": [],\n"1": [1, "F", "T"],\n"2": [0, "F", -1]}',
     'line 3: node 2 has a complemented high edge (a node must be in its regular form)'),
    ('{"level_of_var": {"a": 0}, "roots": [],\n"1": [0, "T", "T"]}', 'line 2: node 1 has equal low and high edges'),
    ('{"level_of_var": {"a": 0}, "roots": [],\n"1": [0, "F"]}', 'line 2: expected ",", found "]"'),
    ('{"level_of_var": {"a": 0}, "roots": [],\n"1": [0, "F", "T", 4]}',
     'line 2: expected "]" after [level, low, high], found ","'),
    ('{"level_of_var": {"a\\ud800": 0}, "roots": []}', 'line 1: a lone surrogate \\u escape in a string'),
    ('{"level_of_var": {"a\x01": 0}, "roots": []}', 'line 1: a control character in a string'),
    ('{"level_of_var": {"a\\u0000": 0}, "roots": []}', 'line 1: a variable name with a NUL character'),
    ('{"level_of_var": {"a": 0}, "roots": [' + '[' * 100000, 'line 1: expected a reference (an integer), found "["'),
    ('{"level_of_var": {"a":', 'line 1: expected a level (an integer), found the end of the file'),
])
def test_hostile_json_is_refused_with_the_line_and_declares_nothing(bdd, tmp_path, text, message):
    path = tmp_path / 'bad.json'
    path.write_text(text)
    assert_refused(bdd, path, message)


def test_json_names_may_hold_any_text(tmp_path):
    b = quorl.BDD()
    b.declare('q"uote', 'back\\slash', 'caf\u00e9', 'tab\there')
    u = b.cube(['q"uote', 'back\\slash', 'caf\u00e9', 'tab\there'])
    b.dump(tmp_path / 'n.json', {'r\u00f6\u00f6t': u})
    assert list(json.loads((tmp_path / 'n.json').read_text(encoding='utf-8'))['level_of_var']) == list(b.vars)
    other = quorl.BDD()
    assert other.load(tmp_path / 'n.json')['r\u00f6\u00f6t'] == other.cube(list(b.vars))
    (tmp_path / 'bad.json').write_bytes(b'{"level_of_var": {"\xe9": 0}, "roots": []}')
    with pytest.raises(ValueError, match=r': line 1: a string that is not UTF-8 text$'):
        other.load(tmp_path / 'bad.json')


hypothesis = pytest.importorskip('hypothesis')
from hypothesis import given, strategies as st  # noqa: E402

from test_properties import NAMES, build, cases  # noqa: E402


@pytest.mark.parametrize('ext', ['quorl', 'json'])
@given(st.lists(cases(), min_size=1, max_size=4), st.permutations(NAMES))
def test_random_functions_round_trip(tmp_path_factory, ext, many, order):
    path = tmp_path_factory.mktemp('rt') / f'f.{ext}'
    a = quorl.BDD()
    a.declare(*NAMES)
    us = {f'f{i}': build(a, e) for i, (_, e) in enumerate(many)}
    a.dump(path, us)
    assert a.load(path) == us
    b = quorl.BDD()
    b.declare(*order)
    loaded = b.load(path)
    assert loaded == {k: build(b, e) for k, (_, e) in zip(us, many)}
