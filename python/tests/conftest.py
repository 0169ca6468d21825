"""Shared helpers of the quorl tests: truth tables and a hypothesis profile."""
import itertools
import os

try:
    import hypothesis

    # No example database (the tests run from the build tree), no deadline
    # (timing is the benchmarks' business). QUORL_HYPOTHESIS_EXAMPLES raises
    # the number of examples for a longer hunt.
    hypothesis.settings.register_profile(
        'quorl',
        database=None,
        deadline=None,
        max_examples=int(os.environ.get('QUORL_HYPOTHESIS_EXAMPLES', '60')),
        suppress_health_check=[hypothesis.HealthCheck.too_slow],
    )
    hypothesis.settings.load_profile('quorl')
except ImportError:  # the tests that need it skip themselves
    pass


def assignments(names):
    """Every assignment of the names, as dicts."""
    for values in itertools.product([False, True], repeat=len(names)):
        yield dict(zip(names, values))


def truth_table(bdd, u, names):
    """The set of assignments (as sorted tuples of items) that satisfy u,
    found by substituting constants, one assignment at a time."""
    rows = set()
    for a in assignments(names):
        value = bdd.let(a, u)
        assert value in (bdd.true, bdd.false)
        if value == bdd.true:
            rows.add(tuple(sorted(a.items())))
    return rows
