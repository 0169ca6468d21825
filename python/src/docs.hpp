// The docstrings of the Python module quorl.
#ifndef PYQUORL_DOCS_HPP
#define PYQUORL_DOCS_HPP

namespace pyquorl::doc {

constexpr const char *module = R"(Binary decision diagrams with complement edges, from libquorl.

The interface follows the ``dd`` package's ``autoref`` module, so that a
program written for it runs with ``import quorl`` in its place::

    import quorl
    bdd = quorl.BDD()
    bdd.declare('x', 'y', 'z')
    u = bdd.add_expr(r'(x /\ y) \/ ~ z')
    assert bdd.count(u) == 5

A ``BDD`` object is a set of variables with their order, and ``Function``
objects are the Boolean functions built over them. Every ``Function`` keeps its
diagram alive for as long as Python holds it; the library collects what no
``Function`` holds by itself.

All ``BDD`` objects of a process share the library's one manager (it starts
with the first ``BDD`` object and ends with the last), but each has its own
variables, levels and node counts: two objects may both have an ``x``, and
their functions never mix (combining them raises ``ValueError``; ``copy``
moves a function from one object to another).

Mistakes raise Python exceptions: ``UnknownVariableError`` (a ``ValueError``
and a ``KeyError``) for an undeclared variable, ``ParseError`` (a
``ValueError``) for a malformed expression, ``ValueError`` for a bad argument
or functions of different objects, ``TypeError`` for an argument of the wrong
type, ``OverflowError`` for an int too large for its argument, ``OSError``
for files that cannot be read or written, ``ResourceExhausted`` (a
``RuntimeError``) when a budget set with ``BDD.configure`` is spent, and
``MemoryError`` when memory runs out (also under ``ulimit -v``; sizes of
``manager_options`` that cannot fit are refused at once). Ctrl-C is seen
inside a long operation too, within about a millisecond of its work:
``KeyboardInterrupt`` (or whatever the SIGINT handler raises). After each of
these the manager stays usable and every function keeps its diagram; the
operation that was stopped leaves nothing behind. A Python signal handler
that runs during an operation cannot use the module (``RuntimeError``).)";

// The map gives positions, not a sequence: {'x': 1, 'y': 0} declares y first and x below it.
constexpr const char *BDD = R"(A set of variables in an order, and the functions over them.

``BDD(levels=None)``: ``levels`` may map variable names to the levels 0 to
n - 1, each used once; the variables are then declared in that order.

Levels count from 0 at the top of the diagrams. Each ``BDD`` object has its
own variables and levels, though all of them share the library's manager.)";

constexpr const char *declare = R"(declare(*variables)

Declares each named variable that is new, below all existing ones; names
already declared are left as they are.)";

// Inserting shifts levels already handed out: with x at 0 and y at 1, add_var('z', 1) puts z at 1
// and y at 2. Code that keeps levels across such a call must read them again.
constexpr const char *add_var = R"(add_var(var, level=None) -> int

Declares ``var`` when it is new and returns its level. A new variable goes to
``level`` (the variables from there down move one level down), or below all
others when ``level`` is None. For an existing variable, a ``level`` other
than its own raises ``ValueError``.)";

constexpr const char *var = R"(var(var) -> Function

The function of the variable named ``var``. Raises ``UnknownVariableError``
when it is not declared.)";

// Since the dict is new at each read, changing it does not reorder anything, and one kept from
// earlier does not follow later insertions or reorderings.
constexpr const char *vars = R"(A new dict of every declared variable's name to its level.)";

constexpr const char *var_levels = R"(A new dict of every declared variable's name to its level (as ``vars``).)";

constexpr const char *level_of_var = R"(level_of_var(var) -> int

The level of the variable ``var``; ``UnknownVariableError`` when it is not
declared.)";

constexpr const char *var_at_level = R"(var_at_level(level) -> str

The name of the variable at ``level``; ``ValueError`` when no variable is
there.)";

// The trailing underscore is needed because true and false are C++ keywords; int_ has it for the
// same reason.
constexpr const char *true_ = R"(The constant true function.)";
constexpr const char *false_ = R"(The constant false function.)";

// Negation passes through if-then-else: not ite(v, h, l) equals ite(v, not h, not l). A caller who
// wants the cofactors of a negated u must therefore negate both successors. The level given for a
// constant is one past the deepest variable, 3 when there are three variables, so comparing levels
// places constants below all variables.
constexpr const char *succ = R"(succ(u) -> (level, low, high)

The level of ``u``'s top variable and the two successors of its node,
``low`` for the variable false, ``high`` for true. As in ``dd``, the
successors belong to the node, regardless of ``u.negated``: ``u`` is
``ite(var, high, low)``, negated when ``u.negated``. For a constant:
``(len(bdd.vars), None, None)``.)";

// The level rule keeps variables in order along each path. Equal successors need no node, because
// ite(var, h, h) is h whatever var is. Passing back what succ(u) gave rebuilds u, except that the
// result must be negated when u.negated.
constexpr const char *find_or_add = R"(find_or_add(var, low, high) -> Function

The function ``ite(var, high, low)``, the node of ``var`` with those
successors (or ``low`` when ``low == high``). ``low`` and ``high`` must lie
below ``var``'s level, else ``ValueError``.)";

// Implication grouping to the left changes results: with a, b and c all false, (a -> b) -> c is
// false, while a -> (b -> c) would be true. By the precedence list, a - b \/ c reads a - (b \/ c).
constexpr const char *add_expr = R"(add_expr(expr) -> Function

The function of a Boolean expression over declared variables:

* constants ``TRUE``, ``FALSE`` (also ``True``, ``False``); variable names
  ``[A-Za-z_][A-Za-z0-9_'.]*``;
* ``~ a`` or ``! a`` (not), and the binary operators, loosest first:
  ``<->`` ``<=>`` (equivalence), ``->`` ``=>`` (implication), ``-``
  (difference, a and not b), ``^`` ``#`` (exclusive or), ``\/`` ``|`` ``||``
  (or), ``/\`` ``&`` ``&&`` (and); every binary operator is
  left-associative, so ``a -> b -> c`` reads ``(a -> b) -> c``;
* ``ite(a, b, c)``, parentheses;
* ``\E x, y: e`` and ``\A x: e``, whose body extends as far right as
  possible.

A syntax error raises ``ParseError`` with the offset of the fault
(``e.position``); an undeclared name raises ``UnknownVariableError``.)";

// An exclusive or of 10 variables shows the growth: the output has no operator for it, so each
// level writes the rest twice, and the deepest variable appears at least 512 times, though the
// diagram has one node per variable plus the constant.
constexpr const char *to_expr = R"(to_expr(u) -> str

An expression of ``u`` that ``add_expr`` reads back as ``u``, in the form
``dd`` writes: a node is its variable's name when its successors are the
constants, else ``ite(x, high, low)``; a complemented edge is ``(~ e)``;
the constants are ``TRUE`` and ``FALSE``. So ``x /\ y`` gives
``ite(x, y, FALSE)`` and ``x /\ ~ y`` gives ``(~ ite(x, y, TRUE))`` (the high
edge of a node is never complemented). ``to_infix`` writes the same diagram
more readably. Shared subdiagrams are written out wherever they occur, so
the text can be much larger than the diagram; the time and memory are
linear in the text.)";

constexpr const char *to_infix = R"(to_infix(u) -> str

Like ``to_expr`` (not in ``dd``), with ``(x /\ high)``, ``(x \/ low)`` and
``(x -> high)`` where a successor is a constant, ``ite`` elsewhere: ``x /\ y``
gives ``(x /\ y)``.)";

// Names stay valid after a reordering or an insertion by add_var; a set of levels may not.
constexpr const char *support = R"(support(u, as_levels=False) -> set

The names of the variables ``u`` depends on (their levels with
``as_levels=True``).)";

constexpr const char *ite = R"(ite(g, u, v) -> Function

If ``g`` then ``u`` else ``v``.)";

// The operator symbols are the ones add_expr accepts, so a change to either list belongs in both.
constexpr const char *apply = R"(apply(op, u, v=None, w=None) -> Function

``op`` applied to its operands. Unary: ``'not'``, ``'!'``, ``'~'``. Binary:
``'and'`` (``'/\'``, ``'&'``, ``'&&'``), ``'or'`` (``'\/'``, ``'|'``,
``'||'``), ``'xor'`` (``'#'``, ``'^'``), ``'implies'`` (``'=>'``, ``'->'``),
``'equiv'`` (``'<=>'``, ``'<->'``), ``'diff'`` (``'-'``, u and not v).
Ternary: ``'ite'``. An unknown operator or the wrong number of operands
raises ``ValueError``.)";

constexpr const char *let = R"(let(definitions, u) -> Function

Substitutes in ``u``, all variables at once: ``definitions`` maps variable
names to ``True``/``False`` (assignment of constants), to other variable
names (renaming) or to functions of this object (composition). Unlike
``dd``, the three kinds may be mixed in one call; the substitution is always
simultaneous, so ``{'x': 'y', 'y': 'x'}`` swaps ``x`` and ``y``.)";

constexpr const char *exist = R"(exist(qvars, u) -> Function

Existential quantification of ``u`` over the variables named in ``qvars``
(a set or any iterable of names; a single ``str`` is one name).)";

constexpr const char *forall = R"(forall(qvars, u) -> Function

Universal quantification of ``u`` over the variables named in ``qvars``.)";

constexpr const char *quantify = R"(quantify(u, qvars, forall=False) -> Function

``forall(qvars, u)`` when ``forall`` is true, else ``exist(qvars, u)``.)";

// Quantifying the operands separately is no substitute: for u = x and v = ~ x the product is
// false, but each operand alone quantifies to true.
constexpr const char *and_exists = R"(and_exists(u, v, qvars) -> Function

The relational product: ``exist(qvars, u & v)``, computed in one pass
without building ``u & v``.)";

// A dict from pick can be passed here; the resulting cube implies the function it was picked from.
constexpr const char *cube = R"(cube(dvars) -> Function

The conjunction of literals: ``dvars`` maps names to ``True`` (the variable)
or ``False`` (its negation); a set or list of names gives the conjunction of
the variables.)";

constexpr const char *copy = R"(copy(u, other) -> Function

The same function in the ``BDD`` object ``other``, which must have every
variable of ``u``'s support declared (else ``UnknownVariableError``); the
variables are matched by name.)";

// Each variable beyond the support doubles the result: a function with 5 assignments over 3
// variables has 20 with nvars=5.
constexpr const char *count = R"(count(u, nvars=None) -> int

The number of satisfying assignments of ``u``, exact, over its support, or
over ``nvars`` variables (at least as many as the support, else
``ValueError``).)";

// PickIterator starts its odometer at all false, so variables that the first cube leaves free come
// out False. Test the result with "is None": a constant true function without care variables has
// an empty dict as its assignment, which Python also treats as false.
constexpr const char *pick = R"(pick(u, care_vars=None) -> dict or None

One satisfying assignment of ``u`` (the first that ``pick_iter`` gives), or
``None`` when ``u`` is false.)";

// PickIterator merges support and care variables and drops duplicates before it starts. For u = x
// with care variable y, the single cube fixes x and leaves y free, so the odometer gives y False,
// then y True: 2 dicts, matching count(u, nvars=2).
constexpr const char *pick_iter = R"(pick_iter(u, care_vars=None) -> iterator of dicts

Every satisfying assignment of ``u``, each exactly once, produced lazily. An
assignment maps each variable of ``u``'s support and of ``care_vars`` to a
bool, so there are ``count(u, nvars=len(support | care_vars))`` of them.
Unlike ``dd``, which warns and yields partial assignments when ``care_vars``
leaves out support variables, the support is always assigned.)";

constexpr const char *dump = R"(dump(filename, roots=None, filetype=None)

Writes the functions ``roots`` (a list, or a dict of names to functions;
None: every live function of this object, each distinct one once, as a list)
to a file whose type comes from ``filetype`` or the file name's extension:

* ``'dot'``: a Graphviz picture in DOT text; ``'svg'``, ``'png'``, ``'pdf'``:
  the picture drawn by Graphviz's ``dot`` program (``FileNotFoundError`` when
  it is not on ``PATH``). Then edges are solid, else edges dashed, complemented
  edges end in a hollow dot; roots are labelled with their names (their
  positions for a list).
* ``'quorl'``: the library's text format, which ``load`` reads, also from the
  C++ interface (``quorl::load``); it holds the variable names and, for a
  dict, the root names.
* ``'json'``: the JSON format of ``dd``, so that diagrams move between ``dd``
  and this module both ways: one object whose ``"level_of_var"`` maps every
  variable of this object to its level and whose ``"roots"`` holds the roots
  (a list, or an object of the names for a dict); every other key is a node
  id ``"k"`` with ``[level, low, high]``, children before their parents; a
  reference is ``k``, ``-k`` for the complement of node k, or ``"T"`` and
  ``"F"``. Nodes are in their regular form (the high edge not complemented).

Another type (``.jpg``, say, or no extension) raises ``ValueError`` and writes
nothing.)";

// The container follows what dump was given: a list stores no root names and so comes back as a
// list.
constexpr const char *load = R"(load(filename) -> dict or list

Reads functions saved by ``dump`` in the ``'quorl'`` format, or in ``dd``'s
JSON format (a file named ``*.json``, or whose text starts with ``{``).
Variables of the file that are not declared are declared, below the others,
in the file's order; declared ones keep their levels (``dd``'s ``levels``
argument is not taken: the functions come out right under any order). A
saved file gives a dict of the root names to the functions when every root
has a name of its own, else a list in the file's order; a JSON file gives a
dict when its roots are an object, else a list. A malformed file raises
``ValueError`` naming the file and the line, and declares nothing: a JSON
file is checked whole first (its syntax, the levels, every reference defined
before it is used, each node below its children's levels and in regular
form, numbers within range); a saved file must be UTF-8 text.)";

// The returned dict can be passed back as keywords to restore the settings, but a restored
// max_seconds starts counting afresh from that call. Switching on reordering lets a sift happen
// between two steps of a pick_iter loop, which then raises RuntimeError. After a reordering that
// leaves 30,000 nodes, the next threshold is 60,000.
constexpr const char *configure = R"(configure(**settings) -> dict

Changes settings and returns every setting as it was before the call (all of
them when none is given):

* ``reordering``: automatic reordering by sifting (``False`` at first). It
  sifts when the nodes in use beyond the variables' own pass a threshold
  (``reordering_threshold`` at first; after each reordering, four times the
  nodes it left when it removed less than an eighth of them, else a quarter
  more than it left when that is at most 20,000 nodes and twice as many
  above, and never less than ``reordering_threshold``), also in the
  middle of an operation that grows that large by itself (the operation is
  then made again).
* ``reordering_threshold``: the nodes that start the first automatic
  reordering (5,000 at first, so that the diagrams of small programs are
  reordered too; the C++ layer's default is 4,004). While reordering is
  on, the library also collects now and then to count the live nodes, when
  they may have passed the threshold, and a collection scans the computed
  tables: a program that makes many short-lived nodes runs faster with a
  larger threshold.
* ``max_nodes``: a budget of nodes in use (0: none). An operation that would
  pass it, after a collection, raises ``ResourceExhausted``.
* ``max_seconds``: a budget of time from this call (0: none); once it is
  spent, every operation that makes nodes raises ``ResourceExhausted`` until
  a new budget is set.

After ``ResourceExhausted`` the manager stays usable and every function keeps
its diagram. Unlike ``dd``, where each manager has its own, these are settings
of the manager that all ``BDD`` objects share: a budget counts the nodes of
every object, and the settings go back to none when the last ``BDD`` object
goes. An unknown setting raises ``ValueError``.)";

constexpr const char *collect_garbage = R"(collect_garbage()

Frees every node that no ``Function`` holds. The library also collects by
itself when the nodes in use have doubled since the last collection.)";

constexpr const char *statistics = R"(statistics() -> dict

Counts of this object: ``n_vars``, ``n_nodes`` (as ``len(bdd)``),
``n_functions`` (live ``Function`` objects). Counts of the shared manager:
``total_nodes`` (nodes in use), ``peak_nodes``, ``node_records`` (allocated),
``unique_size`` (hash buckets), ``n_collections``, ``cache_size``,
``cache_lookups`` and ``cache_hits`` (of the computed table that the
operators, quantification and substitution use, the one whose figures
``dd`` users read), ``ite_cache_size``, ``ite_cache_lookups`` and
``ite_cache_hits`` (of the if-then-else table, which ``ite`` and
``find_or_add`` use), ``n_reorderings`` and ``reordering_time`` (seconds).)";

// PickIterator records an order stamp when built and compares it at the start of each step, before
// touching its cube; pybind11 turns the std::runtime_error into RuntimeError. An explicit order
// such as {'x': 2, 'y': 0, 'z': 1} puts y on top, then z, then x.
constexpr const char *reorder = R"(reorder(order=None)

Reorders the variables. With ``order`` None, by sifting (Rudell's method: each
variable moved to the level where the diagrams are smallest). Otherwise
``order`` maps every variable of this object to a level, 0 to n - 1, each
used once (else ``ValueError``), and the variables are moved there.

Every function keeps its meaning; only levels, ``low``/``high`` and sizes
change. Sifting works on the manager that all ``BDD`` objects share, so the
variables of the other objects may move too (their functions, like these,
keep their meaning; their sizes never grow). A ``pick_iter`` iterator that is
not finished raises ``RuntimeError`` at its next step after a reordering.)";

constexpr const char *len = R"(The nodes in use: those that this object's live functions use, shared
nodes and the constant node counted once. ``dd`` counts the nodes of its
table, where a node that no function holds any more stays until a
collection; here such nodes are not counted, so ``len(bdd)`` is what ``dd``
gives right after ``collect_garbage()``. It walks the live diagrams.)";

constexpr const char *contains = R"(``u in bdd``: True for a function of this object; a function of
another ``BDD`` object raises ``ValueError`` (``dd`` raises
``AssertionError``), anything else ``TypeError``.)";

constexpr const char *incref = R"(incref(u)

Does nothing (``u`` must belong to this object): every ``Function`` keeps
its diagram alive by itself, and the library frees what none holds. Here
for programs written for ``dd``, which count references by hand in some
places.)";

constexpr const char *decref = R"(decref(u)

Does nothing, like ``incref``: ``u`` keeps its diagram as long as Python
holds it, whatever the calls of ``decref``.)";

constexpr const char *assert_consistent = R"(assert_consistent()

Checks the library's invariants (the unique table's chains, uniqueness and
reduction of the nodes, the free and new-node lists, the node counts, the
variable order) and this object's own (every live function's diagram in use
and over this object's variables, one level for each variable), and raises
``AssertionError`` naming the first that is broken. It reads every node in
use: its time grows with the size of the manager.)";

constexpr const char *add_int = R"(_add_int(i) -> Function

The function whose ``int()`` is ``i`` (``int(u)`` and ``_add_int`` invert each
other, as in ``dd``): 1 and -1 are true and false. ``ValueError`` when ``i`` is
not the number of a node in use of this object; the look-up reads the
unique table, so its time grows with the nodes in use.)";

constexpr const char *Function = R"(A Boolean function of a ``BDD`` object.

Made by the ``BDD`` object's methods and by the operators ``&``, ``|``,
``^``, ``~``. Equal functions are equal objects (``==``, and the same
``hash``); ``u <= v`` tells whether ``u`` implies ``v``. Functions of
different ``BDD`` objects cannot be combined or compared (``ValueError``).)";

constexpr const char *implies = R"(implies(other) -> Function

``~ self | other``.)";

constexpr const char *equiv = R"(equiv(other) -> Function

``self`` if and only if ``other``.)";

// The answer is a bool, while implies returns a Function; u <= v holds exactly when that function
// is constant true.
constexpr const char *le = R"(``u <= v``: whether ``u`` implies ``v``.)";
// The order is partial: for two different variables x and y neither x <= y nor y <= x holds, so
// the failure of one comparison does not prove the other.
constexpr const char *lt = R"(``u < v``: whether ``u`` implies ``v`` and differs from it.)";

constexpr const char *int_ = R"(A number that identifies the function among the live ones: equal
functions have equal numbers, a negated edge has the negative of its node's
number, and true is 1 (false -1). ``bdd._add_int(int(u)) == u``.)";

constexpr const char *node = R"(``int(self)``, the node's number (as ``dd``'s ``Function.node``).)";

constexpr const char *ref = R"(The number of ``Function`` objects of this ``BDD`` that hold this node
(``u`` and ``~ u`` included). In ``dd`` the node's reference count; here the
functions keep their diagrams by themselves, so it only informs.)";

constexpr const char *dag_size = R"(The number of nodes of the diagram, the constant node included.)";

constexpr const char *bdd = R"(The ``BDD`` object this function belongs to.)";

constexpr const char *fvar = R"(The name of the top variable, ``None`` for a constant.)";

constexpr const char *level = R"(The level of the top variable; ``len(bdd.vars)`` for a constant.)";

// Walking down by low and high to evaluate a function must therefore track complements: flip the
// result once for each negated edge passed, the starting one included.
constexpr const char *low = R"(The node's successor for the top variable false (``None`` for a
constant). As in ``dd`` it ignores ``negated``: see ``BDD.succ``.)";

constexpr const char *high = R"(The node's successor for the top variable true (``None`` for a
constant); ignores ``negated`` like ``low``.)";

constexpr const char *negated = R"(Whether the edge to the node carries a complement.)";

// A separate name is needed because the namespace already has support for the BDD method; the
// other constants with a leading f avoid the same clash.
constexpr const char *fsupport = R"(The set of names of the variables the function depends on.)";

constexpr const char *fto_expr = R"(to_expr() -> str: ``bdd.to_expr(self)``.)";

constexpr const char *fto_infix = R"(to_infix() -> str: ``bdd.to_infix(self)``.)";

// Variable names may contain a quote or a dot, as in x', which cannot be typed as a Python
// keyword; use bdd.let with a dict for those.
constexpr const char *flet = R"(let(**definitions) -> Function: ``bdd.let(definitions, self)``.)";

// Names are separate arguments, as in u.exist('x', 'y'); a list would arrive as one element of the
// tuple, not as several names.
constexpr const char *fexist = R"(exist(*qvars) -> Function: ``bdd.exist(qvars, self)``.)";

constexpr const char *fforall = R"(forall(*qvars) -> Function: ``bdd.forall(qvars, self)``.)";

constexpr const char *fcount = R"(count(nvars=None) -> int: ``bdd.count(self, nvars)``.)";

constexpr const char *fpick = R"(pick(care_vars=None) -> dict or None: ``bdd.pick(self, care_vars)``.)";

constexpr const char *m_and_exists = R"(and_exists(u, v, qvars) -> Function

``u.bdd.and_exists(u, v, qvars)``.)";

// Running this first meets the precondition of copy. If source has x, y, z and target already has
// y, target ends with y, x, z, so the two orders can differ.
constexpr const char *m_copy_vars = R"(copy_vars(source, target)

Declares every variable of the ``BDD`` object ``source`` in ``target``, in
``source``'s order (names ``target`` has already stay where they are).)";

// This can be less than the sum of the dag_size values: x and ~ x have 2 each but 2 together.
constexpr const char *m_count_nodes = R"(count_nodes(functions) -> int

The number of nodes of the functions together (of one ``BDD`` object), shared
nodes and the constant node counted once.)";

constexpr const char *m_image = R"(image(trans, source, rename, qvars, forall=False) -> Function

The states reachable in one step from ``source`` under the relation
``trans``, as in ``dd``: ``exist(qvars, trans & source)`` (``forall(qvars,
trans & source)`` when ``forall``), with ``rename`` (a dict of variable
names to variable names, usually primed to unprimed) applied afterwards.
Without ``forall`` it is one pass over both diagrams that renames as it goes
when ``rename`` keeps the order of the variables that remain.)";

constexpr const char *m_preimage = R"(preimage(trans, target, rename, qvars, forall=False) -> Function

The states from which ``trans`` reaches ``target`` in one step, as in
``dd``: ``rename`` (unprimed to primed names) applied to ``target`` first,
then ``exist(qvars, trans & target)`` (``forall`` likewise).)";

constexpr const char *m_copy_bdd = R"(copy_bdd(u, target) -> Function

``u.bdd.copy(u, target)``: the same function in the ``BDD`` object ``target``.)";

constexpr const char *m_reorder = R"(reorder(bdd, order=None)

``bdd.reorder(order)``.)";

constexpr const char *m_manager_options = R"(manager_options(**changes) -> dict

The options of the shared manager, as they were before the call:
``block_size`` (the pool of node records that automatic collection counts;
below 4,096 also the hash buckets at the start and the records of each
allocation), ``ite_cache_size``
(entries of the if-then-else table), both rounded up to primes, and
``collect_minimum`` (the library collects by itself no earlier than when this
many nodes were made since the last collection), and ``max_bytes`` (a cap on the
bytes the node pool and the tables take, which grow with the work up to it; 0:
none; work that needs more raises ``ResourceExhausted`` with ``budget`` "memory").
Changes take effect when the manager next starts, so
they may be given only while no ``BDD`` object exists (else
``RuntimeError``). An unknown option or a value out of range raises
``ValueError``.)";

} // namespace pyquorl::doc

#endif
