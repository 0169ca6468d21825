#!/usr/bin/env python3
"""Writes synthetic combinational circuits in the ISCAS BENCH format.

    bench/synthetic_circuits.py DIR [NAME ...]

Larger circuits than those of ../shared/circuits for the sifting benchmark
(bench/sifting_synthetic runs them): wide adders, comparators, ALUs with
many outputs, parity trees, the low product bits of a 16 x 16 multiplier,
and mixtures of them on shared inputs. The inputs are declared operand by
operand (all of a, then all of b), an order in which adders and comparators
grow exponentially unless the package reorders. Without names, the default
set is written; a name is any of CIRCUITS or mixN, aluN, adderN, compareN
for another width. The files are written fresh each time; nothing here is
kept as data.
"""

import os
import sys


class Circuit:
    """A netlist being written: inputs, outputs, and gates in order."""

    def __init__(self, title):
        self.title = title
        self.inputs = []
        self.outputs = []
        self.gates = []
        self.count = 0

    def input(self, name):
        self.inputs.append(name)
        return name

    def inputs_named(self, prefix, width):
        return [self.input(f"{prefix}{i}") for i in range(width)]

    def gate(self, op, *args):
        self.count += 1
        name = f"n{self.count}"
        self.gates.append(f"{name} = {op}({', '.join(args)})")
        return name

    def output(self, signal):
        self.outputs.append(signal)

    def text(self):
        lines = [f"# {self.title}", f"# {len(self.inputs)} inputs",
                 f"# {len(self.outputs)} outputs", ""]
        lines += [f"INPUT({i})" for i in self.inputs]
        lines.append("")
        lines += [f"OUTPUT({o})" for o in self.outputs]
        lines.append("")
        lines += self.gates
        return "\n".join(lines) + "\n"


# Building blocks, made of the gates of the ISCAS circuits.

def xor(c, x, y):
    # The four-NAND exclusive or of c499.
    m = c.gate("NAND", x, y)
    return c.gate("NAND", c.gate("NAND", x, m), c.gate("NAND", y, m))


def full_adder(c, x, y, carry):
    half = xor(c, x, y)
    total = xor(c, half, carry)
    out = c.gate("OR", c.gate("AND", x, y), c.gate("AND", half, carry))
    return total, out


def ripple_add(c, a, b, carry):
    sums = []
    for x, y in zip(a, b):
        s, carry = full_adder(c, x, y, carry)
        sums.append(s)
    return sums, carry


def less_than(c, a, b):
    """a < b, unsigned, from the least significant bit up, and a == b."""
    lt = None
    eq = None
    for x, y in zip(a, b):
        nx = c.gate("NOT", x)
        bit_lt = c.gate("AND", nx, y)
        bit_eq = c.gate("XNOR", x, y)
        lt = bit_lt if lt is None else c.gate("OR", bit_lt, c.gate("AND", bit_eq, lt))
        eq = bit_eq if eq is None else c.gate("AND", eq, bit_eq)
    return lt, eq


def parity(c, signals):
    while len(signals) > 1:
        nxt = [xor(c, signals[i], signals[i + 1]) for i in range(0, len(signals) - 1, 2)]
        if len(signals) % 2:
            nxt.append(signals[-1])
        signals = nxt
    return signals[0]


def mux(c, select, one, zero):
    return c.gate("OR", c.gate("AND", select, one), c.gate("AND", c.gate("NOT", select), zero))


# The circuits.

def adder(width):
    c = Circuit(f"adder{width}: {width}-bit ripple-carry adder")
    a = c.inputs_named("a", width)
    b = c.inputs_named("b", width)
    sums, carry = ripple_add(c, a, b, c.input("cin"))
    for s in sums:
        c.output(s)
    c.output(carry)
    return c


def comparator(width):
    c = Circuit(f"compare{width}: {width}-bit magnitude comparator")
    a = c.inputs_named("a", width)
    b = c.inputs_named("b", width)
    lt, eq = less_than(c, a, b)
    c.output(lt)
    c.output(eq)
    c.output(c.gate("NOR", lt, eq))
    return c


def alu(width):
    """Eight operations chosen by three control inputs; flags."""
    c = Circuit(f"alu{width}: {width}-bit ALU, 8 operations, flags")
    op = c.inputs_named("op", 3)
    a = c.inputs_named("a", width)
    b = c.inputs_named("b", width)
    nb = [c.gate("NOT", y) for y in b]
    # op0 chooses subtraction (a + ~b + 1) for the arithmetic results.
    bb = [mux(c, op[0], n, y) for n, y in zip(nb, b)]
    sums, carry = ripple_add(c, a, bb, op[0])
    results = []
    for i in range(width):
        logic_and = c.gate("AND", a[i], b[i])
        logic_or = c.gate("OR", a[i], b[i])
        logic_xor = xor(c, a[i], b[i])
        shifted = a[i - 1] if i > 0 else op[0]
        lo = mux(c, op[0], logic_or, logic_and)
        hi = mux(c, op[0], shifted, logic_xor)
        logic = mux(c, op[1], hi, lo)
        results.append(mux(c, op[2], sums[i], logic))
    for r in results:
        c.output(r)
    c.output(c.gate("AND", op[2], carry))
    c.output(c.gate("NOR", *results) if len(results) <= 8 else
             c.gate("NOT", c.gate("OR", *results)))
    c.output(parity(c, list(results)))
    return c


def parity_tree(width, groups):
    """Hamming-like checks: each output the parity of a subset of inputs."""
    c = Circuit(f"parity{width}: {groups} parity checks over {width} inputs")
    x = c.inputs_named("x", width)
    c.output(parity(c, list(x)))
    for g in range(groups):
        subset = [x[i] for i in range(width) if (i + 1) >> g & 1]
        c.output(parity(c, subset))
    return c


def multiplier_slice(width, bits):
    """The low product bits of a width x width array multiplier."""
    c = Circuit(f"mult{width}x{width}: product bits 0..{bits - 1}")
    a = c.inputs_named("a", width)
    b = c.inputs_named("b", width)
    # Column sums of the partial products, kept as lists of signals.
    columns = [[] for _ in range(bits)]
    for i in range(width):
        for j in range(width):
            if i + j < bits:
                columns[i + j].append(c.gate("AND", a[i], b[j]))
    for k in range(bits):
        column = columns[k]
        while len(column) > 1:
            if len(column) == 2:
                x, y = column.pop(), column.pop()
                column.append(xor(c, x, y))
                if k + 1 < bits:
                    columns[k + 1].append(c.gate("AND", x, y))
            else:
                x, y, z = column.pop(), column.pop(), column.pop()
                s, carry = full_adder(c, x, y, z)
                column.append(s)
                if k + 1 < bits:
                    columns[k + 1].append(carry)
        c.output(column[0])
    return c


def mixture(width):
    """An adder, a comparator and parity checks on shared operands, with
    control inputs that select among them: many outputs over about
    seven times width inputs."""
    c = Circuit(f"mix{width}: adder, comparator, parity on shared inputs")
    a = c.inputs_named("a", width)
    b = c.inputs_named("b", width)
    d = c.inputs_named("d", width)
    e = c.inputs_named("e", width)
    sel = c.inputs_named("s", width)
    cin = c.input("cin")
    sums, carry = ripple_add(c, a, b, cin)
    lt, eq = less_than(c, d, e)
    for i in range(width):
        c.output(mux(c, sel[i], sums[i], c.gate("XOR", d[i], e[i])))
    c.output(carry)
    c.output(lt)
    c.output(eq)
    for g in range(5):
        subset = [a[i] if (i >> g) & 1 else d[i] for i in range(width)]
        c.output(parity(c, subset))
    sums2, carry2 = ripple_add(c, d, sel, carry)
    for s in sums2:
        c.output(c.gate("AND", s, c.gate("NOT", lt)))
    c.output(carry2)
    return c


CIRCUITS = {
    "adder64": lambda: adder(64),
    "compare64": lambda: comparator(64),
    "alu16": lambda: alu(16),
    "alu32": lambda: alu(32),
    "parity256": lambda: parity_tree(256, 8),
    "mult16slice": lambda: multiplier_slice(16, 11),
    "mix32": lambda: mixture(32),
}

WIDTHS = {"mix": mixture, "alu": alu, "adder": adder, "compare": comparator}


def circuit(name):
    if name in CIRCUITS:
        return CIRCUITS[name]()
    for prefix, make in WIDTHS.items():
        width = name[len(prefix):]
        if name.startswith(prefix) and width.isdigit() and int(width) > 0:
            return make(int(width))
    raise SystemExit(f"synthetic_circuits.py: no circuit named {name}")


def main():
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name in sys.argv[2:] or list(CIRCUITS):
        with open(os.path.join(out, f"{name}.bench"), "w") as f:
            f.write(circuit(name).text())
    return 0


if __name__ == "__main__":
    sys.exit(main())
