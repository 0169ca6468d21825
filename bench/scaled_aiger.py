#!/usr/bin/env python3
"""Writes sequential AIGER circuits of sizes that grow, for bench/mc_vs_abc:
circuits made from scratch here, in the spirit of the public safety set but
larger, so that the comparison with ABC also shows how both scale.

    bench/scaled_aiger.py OUTDIR

Each file ends with a comment line giving the answer ("The output variable is
SATISFIABLE." when a bad state is reachable, "UNSATISFIABLE." when not), the
convention mc_vs_abc reads. The families:

  counter-N        an N-bit counter that counts up every step; its carry out
                   is the bad state, first reached after 2^N - 1 steps
  unary-binary-N   a unary counter of 2^N - 1 latches and an N-bit binary
                   counter, both counting an input; bad when the popcount of
                   the unary one differs from the binary one (never)
  twins-N          two N-bit registers that load the same input each step;
                   bad when they differ (never); the registers are declared
                   one after the other
  commutative-N    an N-bit input X and an N-bit register Y (the X of the step
                   before); bad when X*Y and Y*X, two array multipliers,
                   differ (never)
"""
import os
import sys


class Aig:
    """An and-inverter graph with structural hashing, written as ASCII AIGER."""

    def __init__(self):
        self.vars = 0
        self.inputs, self.latches, self.ands = [], [], []
        self.table = {}

    def _var(self):
        self.vars += 1
        return 2 * self.vars

    def input(self):
        lit = self._var()
        self.inputs.append(lit)
        return lit

    def latch(self):
        lit = self._var()
        self.latches.append([lit, None])
        return lit

    def next(self, latch, lit):
        for entry in self.latches:
            if entry[0] == latch:
                entry[1] = lit

    def AND(self, a, b):
        if a == 0 or b == 0 or a == b ^ 1:
            return 0
        if a == 1 or a == b:
            return b
        if b == 1:
            return a
        key = (min(a, b), max(a, b))
        if key not in self.table:
            lit = self._var()
            self.ands.append((lit, key[0], key[1]))
            self.table[key] = lit
        return self.table[key]

    def OR(self, a, b):
        return self.AND(a ^ 1, b ^ 1) ^ 1

    def XOR(self, a, b):
        return self.OR(self.AND(a, b ^ 1), self.AND(a ^ 1, b))

    def add(self, xs, ys):
        """The sum of two words of the same width, and the carry out."""
        out, carry = [], 0
        for x, y in zip(xs, ys):
            half = self.XOR(x, y)
            out.append(self.XOR(half, carry))
            carry = self.OR(self.AND(x, y), self.AND(carry, half))
        return out, carry

    def equal(self, xs, ys):
        eq = 1
        for x, y in zip(xs, ys):
            eq = self.AND(eq, self.XOR(x, y) ^ 1)
        return eq

    def write(self, path, bad, comment, reachable):
        with open(path, "w") as f:
            f.write("aag %d %d %d 1 %d\n" % (self.vars, len(self.inputs), len(self.latches),
                                              len(self.ands)))
            for lit in self.inputs:
                f.write("%d\n" % lit)
            for lit, nxt in self.latches:
                f.write("%d %d\n" % (lit, nxt))
            f.write("%d\n" % bad)
            for a in self.ands:
                f.write("%d %d %d\n" % a)
            f.write("c\n%s\nThe output variable is %s.\n"
                    % (comment, "SATISFIABLE" if reachable else "UNSATISFIABLE"))


def counter(n):
    g = Aig()
    bits = [g.latch() for _ in range(n)]
    carry = 1
    for b in bits:
        g.next(b, g.XOR(b, carry))
        carry = g.AND(b, carry)
    return g, carry, "An %d-bit counter; bad: its carry out." % n, True


def unary_binary(n):
    g = Aig()
    step = g.input()
    unary = [g.latch() for _ in range(2 ** n - 1)]
    binary = [g.latch() for _ in range(n)]
    inc = g.AND(step, unary[-1] ^ 1)  # both stop when the unary one is full
    for k, u in enumerate(unary):
        g.next(u, g.OR(u, inc if k == 0 else g.AND(unary[k - 1], inc)))
    total, carry = g.add(binary, [inc] + [0] * (n - 1))
    for b, t in zip(binary, total):
        g.next(b, t)
    count = [0] * n
    for u in unary:
        count, _ = g.add(count, [u] + [0] * (n - 1))
    bad = g.OR(g.equal(count, binary) ^ 1, carry)
    return g, bad, "Unary and binary counters of %d bits; bad: they differ." % n, False


def twins(n):
    g = Aig()
    x = [g.input() for _ in range(n)]
    a = [g.latch() for _ in range(n)]
    b = [g.latch() for _ in range(n)]
    for k in range(n):
        g.next(a[k], x[k])
        g.next(b[k], x[k])
    return g, g.equal(a, b) ^ 1, "Two %d-bit registers loading one input; bad: they differ." % n, False


def commutative(n):
    g = Aig()
    x = [g.input() for _ in range(n)]
    y = [g.latch() for _ in range(n)]
    for k in range(n):
        g.next(y[k], x[k])

    def times(a, b):
        product = [0] * (2 * n)
        for k in range(n):
            row = [0] * k + [g.AND(a[j], b[k]) for j in range(n)] + [0] * (n - k)
            product, _ = g.add(product, row[:2 * n])
        return product

    bad = g.equal(times(x, y), times(y, x)) ^ 1
    return g, bad, "X * Y against Y * X for %d bits; bad: they differ." % n, False


FAMILIES = [
    ("counter", counter, [12, 16, 20]),
    ("unary-binary", unary_binary, [6, 7, 8]),
    ("twins", twins, [16, 20, 24]),
    ("commutative", commutative, [10, 11, 12]),
]


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    for name, make, sizes in FAMILIES:
        for n in sizes:
            g, bad, comment, reachable = make(n)
            g.write(os.path.join(outdir, "%s-%d.aag" % (name, n)), bad, comment, reachable)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
