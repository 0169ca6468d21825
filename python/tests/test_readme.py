"""The README's Python section: its program runs and prints what the README
says, and its install command is the one that pip_install_check runs."""
import contextlib
import io
import os
import pathlib
import re

import pytest

README = pathlib.Path(os.environ.get('QUORL_SOURCE_DIR', pathlib.Path(__file__).parents[2])) / 'README.md'


def python_section():
    text = README.read_text()
    start = text.index('## Using Python\n')
    end = text.index('\n## ', start + 1)
    return text[start:end]


def blocks(kind):
    return re.findall(rf'```{kind}\n(.*?)```', python_section(), re.S)


def expected_output(code):
    """The outputs the README states: the comment after a print on its line,
    or a comment line right below a print whose line has none."""
    lines = code.splitlines()
    out = []
    for i, line in enumerate(lines):
        if not line.startswith('print('):
            continue
        if '#' in line:
            out.append(line.split('#', 1)[1].strip())
        elif i + 1 < len(lines) and lines[i + 1].startswith('#'):
            out.append(lines[i + 1][1:].strip())
    return out


@pytest.mark.parametrize('code', blocks('python'))
def test_the_example_runs_and_prints_what_it_says(code, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(code, str(README), 'exec'), {})
    assert printed.getvalue().splitlines() == expected_output(code)


def test_the_install_command_is_the_checked_one():
    commands = blocks('sh')[0].split('\n')
    assert re.fullmatch(r'python3 -m venv \S+', commands[0])
    assert re.fullmatch(r'\S+/bin/pip install --no-build-isolation \./python', commands[1])
    check = (pathlib.Path(__file__).parent / 'pip_install_check').read_text()
    assert '"$python" -m venv env' in check
    assert 'env/bin/pip install --no-build-isolation --no-index -q ./src/python' in check
