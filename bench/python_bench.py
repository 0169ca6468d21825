"""The Python side of the Python-against-C++ benchmarks: the workloads of
bench/python_twin.cpp, written with the quorl module the way a user of the
dd package would write them.

    python3 bench/python_bench.py overhead CALLS
    python3 bench/python_bench.py queens N
    python3 bench/python_bench.py ring N K

Each prints "RESULT case=... package=Python ms=... ..." lines; bench/python_run
runs both sides and writes the table.
"""
import sys
import time
import timeit

import quorl


def report(name, ms, **extra):
    fields = ' '.join(f'{k}={v}' for k, v in extra.items())
    print(f'RESULT case={name} package=Python ms={ms:.3f} {fields}', flush=True)


def time_calls(name, calls, stmt, names):
    """Nanoseconds per call of stmt: the best of five loops of calls, with the
    statement written in the loop (timeit), less the best empty loop."""
    best = min(timeit.repeat(stmt, globals=names, number=calls, repeat=5))
    empty = min(timeit.repeat('pass', number=calls, repeat=5))
    ms = (best - empty) * 1e3
    report(f'call_{name}', ms, ns_per_call=ms * 1e6 / calls)


def overhead(calls):
    bdd = quorl.BDD()
    bdd.declare('x', 'y', 'z')
    x, y, z = bdd.var('x'), bdd.var('y'), bdd.var('z')
    names = {'bdd': bdd, 'x': x, 'y': y, 'z': z, 'u': x & y, 'ys': ['y']}
    time_calls('and', calls, 'x & y', names)
    time_calls('not', calls, '~u', names)
    time_calls('ite', calls, 'bdd.ite(x, y, z)', names)
    time_calls('var', calls, "bdd.var('y')", names)
    time_calls('exist', calls, 'bdd.exist(ys, u)', names)
    time_calls('eq', calls, 'u == x', names)


def queens(n):
    start = time.perf_counter()
    bdd = quorl.BDD()
    names = [f'x{i}' for i in range(n * n)]
    bdd.declare(*names)
    x = [bdd.var(v) for v in names]

    def at(i, j):
        return x[i * n + j]

    board = bdd.true
    for i in range(n):
        row = bdd.false
        for j in range(n):
            row |= at(i, j)
        board &= row
    for i in range(n):
        for j in range(n):
            acc = bdd.true
            for k in range(n):
                for l in range(n):
                    attacked = (k == i) != (l == j) or (k != i and (k - l == i - j or k + l == i + j))
                    if attacked:
                        acc &= ~(at(i, j) & at(k, l))
            board &= acc
    solutions = bdd.count(board, nvars=n * n)
    ms = (time.perf_counter() - start) * 1e3
    report(f'queens{n}', ms, solutions=solutions, nodes=board.dag_size)


def ring(n, k):
    start = time.perf_counter()
    bdd = quorl.BDD()
    for i in range(n):
        bdd.declare(f'x{i}', f'y{i}')
    x = [bdd.var(f'x{i}') for i in range(n)]
    y = [bdd.var(f'y{i}') for i in range(n)]
    trans = bdd.false
    for i in range(n):
        j = (i + 1) % n
        move = x[i] & ~x[j] & ~y[i] & y[j]
        for m in range(n):
            if m not in (i, j):
                move &= x[m].equiv(y[m])
        trans |= move
    init = bdd.true
    for i in range(n):
        init &= x[i] if i < k else ~x[i]
    current = [f'x{i}' for i in range(n)]
    rename = {f'y{i}': f'x{i}' for i in range(n)}
    reached = frontier = init
    steps = 0
    while frontier != bdd.false:
        image = bdd.let(rename, bdd.and_exists(frontier, trans, current))
        frontier = image & ~reached
        reached |= frontier
        steps += 1
    states = bdd.count(reached, nvars=n)
    ms = (time.perf_counter() - start) * 1e3
    report(f'ring{n}_{k}', ms, states=states, steps=steps, nodes=reached.dag_size)


def main(argv):
    if len(argv) >= 2 and argv[0] == 'overhead':
        overhead(int(argv[1]))
    elif len(argv) >= 2 and argv[0] == 'queens':
        queens(int(argv[1]))
    elif len(argv) >= 3 and argv[0] == 'ring':
        ring(int(argv[1]), int(argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv[1:])
