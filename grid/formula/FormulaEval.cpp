// Storing cells, evaluating compiled formulas and recalculating sheets.
#include "FormulaEval.h"

#include "EngineErrors.h"
#include "FormulaFunctions.h"
#include "FormulaParser.h"

#include "Exception.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Reading a formula cell that is not up to date evaluates it first. Such reads that the dependency
// walk did not foresee (relative references, ranges built from cell values) nest evaluations; past
// this depth the read is handed back to the innermost evaluation loop instead (DeferredRead), which
// evaluates the cell on its own stack and then runs the reading formula again, so that a chain of any
// length computes without deep recursion.
enum { kMaxNestedEvaluation = 64, kMaxMarkedRanges = 64 };

// Thrown through the evaluator to the innermost loop of EvaluateCell: this cell must be up to date
// before the formula being computed can read it.
struct DeferredRead {
  // Not owned. When thrown, the cell is a formula that is neither current nor in progress, which
  // is what lets the catching loop push it.
  EngineCell* cell;
};

// How many loops of EvaluateCell are running, so that a deep read knows one is there to take it.
int& ActiveEvaluationLoops() {
  // Counted by LoopCount in EvaluateCell, whose destructor also runs when an exception leaves the
  // loop, so the count stays right after failures.
  static int s_loops = 0;
  return s_loops;
}

// The evaluator's state: what is being evaluated. Saved and restored around every evaluation so
// that evaluations nest.
struct GX_EVAL_STATE {
  // The sheet number, handed on to function routines and to EvaluateCell. `s` below is the same
  // sheet resolved by EvaluateFormulaAt and is null while nothing is being evaluated.
  int sheet = 0;
  EngineSheet* s = nullptr;
  // Position of the cell being computed; NODE_RELATIVE adds its offsets to it.
  uint32_t row = 0;
  uint32_t col = 0;
  // Node indexes passed to EvalNode count into this formula's node array, so it must be switched
  // together with the root index.
  const CompiledFormula* f = nullptr;
  // Number of EvaluateFormulaAt calls now nested: 0 outside an evaluation, 1 in the outermost one.
  // CellValue compares it with kMaxNestedEvaluation.
  int depth = 0;
};

// One static instance shared by nested evaluations. EvaluateFormulaAt therefore has to put the old
// contents back on every way out, exceptions included.
GX_EVAL_STATE& EvalState() {
  static GX_EVAL_STATE s_state;
  return s_state;
}

// Being noreturn, it lets the value-returning functions below end a branch with Raise and no
// return statement.
[[noreturn]] void Raise(int number) { EngineRaiseError(number); }

// Takes 64-bit values so that a position plus a large offset can be tested before it is narrowed.
// Rows count from 1, columns from 0.
bool InSheet(int64_t row, int64_t col) {
  return row >= 1 && row <= ENGINE_MAX_ROW && col >= 0 && col <= ENGINE_MAX_COL;
}

// Declared ahead because EvalOperator and EvalNode call each other.
EngineValue EvalNode(uint16_t index);

// A cell operand replaced by its cell's value.
EngineValue CellValue(uint32_t row, uint32_t col) {
  GX_EVAL_STATE& ev = EvalState();
  EngineCell* c = FindEngineCell(ev.s, row, col);
  // A cell in progress is read as it stands instead of being evaluated again. This ends the
  // recursion in a cycle: the reader gets the value left by the previous computation, which the
  // repeated passes of RecalculateSheet then refine.
  if (c != nullptr && c->IsFormula() && !c->Is(ENGINE_FLAG_CURRENT) && !c->Is(ENGINE_FLAG_IN_PROGRESS)) {
    if (ev.depth >= kMaxNestedEvaluation) {
      // With no EvaluateCell loop running, nobody would catch a DeferredRead, so the read fails
      // with an ordinary formula error instead.
      if (ActiveEvaluationLoops() == 0)
        Raise(148);  // "recursion too deep"
      throw DeferredRead{c};
    }
    EvaluateCell(ev.sheet, c);
    // Looked up afresh, so that nothing below rests on the pointer from before the evaluation.
    c = FindEngineCell(ev.s, row, col);
  }
  // A position without a cell reads the same as a cell with an empty value.
  uint32_t type = c != nullptr ? c->ValueType() : ENGINE_VALUE_EMPTY;
  switch (type) {
    case ENGINE_VALUE_NUMBER:
      return EngineValue::Number(c->value.number);
    case ENGINE_VALUE_LONG_TEXT:
    case ENGINE_VALUE_SHORT_TEXT:
      return EngineValue::String(EngineCellText(c));
    case ENGINE_VALUE_NA:
      return EngineValue::NotAvailable();
    case ENGINE_VALUE_ERROR:
      // The reader gets a general operand error, not the number stored in the cell it read.
      Raise(ENGINE_ERR_OPERAND_ERROR);
    default:
      // Depending on the sheet's setting a blank operand is either 0 or an error: with A1 blank,
      // A1+1 gives 1 or fails.
      if (ev.s->blanksAreZero)
        return EngineValue::Number(0);
      Raise(ENGINE_ERR_BLANK_OPERAND);
  }
}

// Cells become their values; error values raise their own error; ranges stay ranges.
EngineValue ToValue(const EngineValue& v) {
  if (v.kind == VALUE_CELL)
    return CellValue(v.ref.FirstRow(), v.ref.FirstCol());
  // The text travels as the exception's detail, and EvaluateFormulaAt puts it back into the text
  // of the result.
  if (v.kind == VALUE_ERROR)
    EngineRaiseError(v.error, v.text);
  return v;
}

double ToNumber(const EngineValue& operand) {
  EngineValue v = ToValue(operand);
  if (v.kind == VALUE_NUMBER)
    return v.number;
  // An empty string follows the rule for blank cells. Other strings, ranges and not-available
  // values are refused, and no text is parsed as a number.
  if (v.kind == VALUE_STRING && v.text.IsEmpty() && EvalState().s->blanksAreZero)
    return 0;
  Raise(ENGINE_ERR_NON_NUMERIC);
}

int32_t ToInteger(const EngineValue& operand) {
  double d = ToNumber(operand);
  // The accepted range covers both signed and unsigned 32-bit integers, from -2147483648 to
  // 4294967295 after truncation. NaN needs its own test because its comparisons are all false.
  if (std::isnan(d) || d <= -2147483649.0 || d >= 4294967296.0)
    Raise(ENGINE_ERR_INTEGER_RANGE);
  // Going through int64 and uint32 keeps the low 32 bits: 4294967295 becomes -1, and -2.7 becomes
  // -2.
  return (int32_t)(uint32_t)(int64_t)std::trunc(d);
}

// Operands of the comparisons and of "&": values, with a failure of the conversion reported as the
// operator's own error.
EngineValue ToComparable(const EngineValue& operand, int error) {
  // The operand has already been evaluated by the caller, so an error inside it keeps its own
  // number: 1/0 = 5 reports the division. What gets replaced is a failure in reading the operand's
  // cell, such as a blank A1 in A1 = 5.
  if (operand.kind == VALUE_RANGE)
    Raise(error);
  try {
    return ToValue(operand);
  } catch (const EngineErrorThrow&) {
    Raise(error);
  }
}

CString TrimTrailing(const CString& s) {
  // Works on a copy, so the operand keeps its trailing blanks and only the comparison ignores
  // them.
  CString t = s;
  t.TrimRight();
  return t;
}

// Returns a negative, zero or positive order, which has a meaning only when *sameKind is true; the
// caller has to check that first. Strings compare byte by byte, so case matters. Two not-available
// values compare as equal.
int CompareValues(const EngineValue& a, const EngineValue& b, bool* sameKind) {
  *sameKind = a.kind == b.kind;
  if (!*sameKind)
    return 1;
  if (a.kind == VALUE_NUMBER)
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
  if (a.kind == VALUE_STRING)
    return std::strcmp(TrimTrailing(a.text), TrimTrailing(b.text));
  return 0;
}

EngineValue EvalOperator(const FormulaNode& n) {
  // Indexed by the operator minus OP_EQ, so the entries must stay in the order of the operator
  // constants from OP_EQ on.
  static const int kCompareErrors[] = {ENGINE_ERR_OPERAND_EQ, ENGINE_ERR_OPERAND_NE, ENGINE_ERR_OPERAND_LT,
                                       ENGINE_ERR_OPERAND_GT, ENGINE_ERR_OPERAND_LE, ENGINE_ERR_OPERAND_GE};
  uint16_t a = n.child[0], b = n.child[1];
  switch (n.u.op) {
    // The left operand goes into a local first because C++ does not fix the order in which the two
    // sides of + are evaluated. If both sides fail, the left one's error is reported. The other
    // arithmetic operators do the same.
    case OP_ADD: { double x = ToNumber(EvalNode(a)); return EngineValue::Number(x + ToNumber(EvalNode(b))); }
    case OP_SUB: { double x = ToNumber(EvalNode(a)); return EngineValue::Number(x - ToNumber(EvalNode(b))); }
    case OP_MUL: { double x = ToNumber(EvalNode(a)); return EngineValue::Number(x * ToNumber(EvalNode(b))); }
    case OP_PLUS: return EngineValue::Number(ToNumber(EvalNode(a)));
    case OP_NEG: return EngineValue::Number(-ToNumber(EvalNode(a)));
    case OP_DIV: {
      double x = ToNumber(EvalNode(a));
      double y = ToNumber(EvalNode(b));
      if (y == 0)
        Raise(ENGINE_ERR_DIVIDE_BY_ZERO);
      return EngineValue::Number(x / y);
    }
    case OP_POW: {
      double x = ToNumber(EvalNode(a));
      double y = ToNumber(EvalNode(b));
      double r = std::pow(x, y);
      // A non-finite result from finite operands is an error: 0 to the power -1 is infinite, and
      // -8 to the power 0.5 is NaN. Operands that were already non-finite pass through.
      if (!std::isfinite(r) && std::isfinite(x) && std::isfinite(y))
        Raise(ENGINE_ERR_DIVIDE_BY_ZERO);
      return EngineValue::Number(r);
    }
    case OP_MOD: {
      // Both operands are truncated to integers and the result takes the sign of the left one: -7
      // modulo 3 is -1.
      int32_t x = ToInteger(EvalNode(a));
      int32_t y = ToInteger(EvalNode(b));
      if (y == 0)
        Raise(ENGINE_ERR_MODULO_BY_ZERO);
      return EngineValue::Number(y == -1 ? 0 : x % y);  // -1 would overflow for the smallest integer
    }
    case OP_AND:
      // The right operand is not evaluated when the left one is 0, so an error there goes
      // unnoticed. OP_OR skips it likewise when the left one is non-zero.
      if (ToNumber(EvalNode(a)) == 0)
        return EngineValue::Number(0);
      return EngineValue::Number(ToNumber(EvalNode(b)) != 0 ? 1 : 0);
    case OP_OR:
      if (ToNumber(EvalNode(a)) != 0)
        return EngineValue::Number(1);
      return EngineValue::Number(ToNumber(EvalNode(b)) != 0 ? 1 : 0);
    case OP_NOT: return EngineValue::Number(ToNumber(EvalNode(a)) == 0 ? 1 : 0);
    case OP_CONCAT: {
      EngineValue x = ToComparable(EvalNode(a), ENGINE_ERR_OPERAND_CONCAT);
      EngineValue y = ToComparable(EvalNode(b), ENGINE_ERR_OPERAND_CONCAT);
      // The same operator joins two strings and does a bitwise AND on two numbers. Mixed kinds
      // give the type error, while two operands of one unsupported kind, such as two not-available
      // values, give the general operand error.
      if ((x.kind != VALUE_NUMBER && x.kind != VALUE_STRING) || (y.kind != VALUE_NUMBER && y.kind != VALUE_STRING))
        Raise(x.kind == y.kind ? ENGINE_ERR_OPERAND_CONCAT : ENGINE_ERR_CONCAT_TYPES);
      if (x.kind != y.kind)
        Raise(ENGINE_ERR_CONCAT_TYPES);
      if (x.kind == VALUE_STRING) {
        // The joined string may have at most 511 characters.
        if (x.text.GetLength() + y.text.GetLength() >= 512)
          Raise(ENGINE_ERR_STRING_TOO_LONG);
        return EngineValue::String(x.text + y.text);
      }
      // For example 12 & 10 gives 8.
      return EngineValue::Number((double)(ToInteger(x) & ToInteger(y)));
    }
    case OP_BITOR: { int32_t x = ToInteger(EvalNode(a)); return EngineValue::Number((double)(x | ToInteger(EvalNode(b)))); }
    case OP_BITXOR: { int32_t x = ToInteger(EvalNode(a)); return EngineValue::Number((double)(x ^ ToInteger(EvalNode(b)))); }
    case OP_BITNOT: return EngineValue::Number((double)~ToInteger(EvalNode(a)));
    case OP_SHL: {
      int32_t x = ToInteger(EvalNode(a));
      int32_t y = ToInteger(EvalNode(b));
      // Shifts as unsigned so that negative numbers are well defined, and keeps only the low five
      // bits of the count because a shift by 32 or more is undefined: a count of 33 shifts by 1.
      return EngineValue::Number((double)(int32_t)((uint32_t)x << ((uint32_t)y & 31)));
    }
    case OP_SHR: {
      int32_t x = ToInteger(EvalNode(a));
      int32_t y = ToInteger(EvalNode(b));
      // The value stays signed here, so the sign is kept: -8 shifted by 1 gives -4.
      return EngineValue::Number((double)(x >> ((uint32_t)y & 31)));
    }
    case OP_EQ: case OP_NE: case OP_LT: case OP_GT: case OP_LE: case OP_GE: {
      int err = kCompareErrors[n.u.op - OP_EQ];
      EngineValue x = ToComparable(EvalNode(a), err);
      EngineValue y = ToComparable(EvalNode(b), err);
      bool same;
      int c = CompareValues(x, y, &same);
      bool r;
      switch (n.u.op) {
        // Operands of different kinds do not raise an error: they are unequal, and every ordering
        // between them is false.
        case OP_EQ: r = same && c == 0; break;
        case OP_NE: r = !same || c != 0; break;
        case OP_LT: r = same && c < 0; break;
        case OP_GT: r = same && c > 0; break;
        case OP_LE: r = same && c <= 0; break;
        default: r = same && c >= 0; break;
      }
      return EngineValue::Number(r ? 1 : 0);
    }
    case OP_COND: {
      const CompiledFormula* f = EvalState().f;
      // The second child is an extension node that holds the indexes of both branches. Only the
      // chosen branch is evaluated, so the other one may contain an error.
      if (b >= f->count || f->nodes[b].Kind() != NODE_EXTENSION)
        Raise(ENGINE_ERR_UNCONSUMED);
      const FormulaNode& ext = f->nodes[b];
      return EvalNode(ToNumber(EvalNode(a)) != 0 ? ext.u.ext.thenNode : ext.u.ext.elseNode);
    }
    case OP_RANGE: {
      EngineValue x = EvalNode(a);
      EngineValue y = EvalNode(b);
      // The operands are deliberately not passed through ToValue: the range needs their positions,
      // so each must still be a cell reference.
      if (x.kind != VALUE_CELL || y.kind != VALUE_CELL)
        Raise(ENGINE_ERR_RANGE_OPERANDS);
      EngineValue r;
      r.kind = VALUE_RANGE;
      r.ref = MakeEngineRangeRef((int32_t)x.ref.FirstRow(), (int32_t)x.ref.FirstCol(), (int32_t)y.ref.FirstRow(),
                                 (int32_t)y.ref.FirstCol(), 0);
      return r;
    }
    case OP_PERCENT: return EngineValue::Number(ToNumber(EvalNode(a)) * 0.01);
    case OP_LOST: Raise(ENGINE_ERR_LOST_REFERENCE);
    default: Raise(ENGINE_ERR_UNKNOWN);
  }
}

EngineValue EvalNode(uint16_t index) {
  GX_EVAL_STATE& ev = EvalState();
  const CompiledFormula* f = ev.f;
  // Checked before the node array is touched, so an index outside the formula ends as a formula
  // error.
  if (index >= f->count)
    Raise(ENGINE_ERR_UNCONSUMED);
  const FormulaNode& n = f->nodes[index];
  switch (n.Kind()) {
    case NODE_NUMBER: return EngineValue::Number(n.u.number);
    case NODE_STRING: return EngineValue::String(n.u.text);
    // The reference is passed on unread. Operators fetch the value through ToValue, whereas ranges
    // and functions can use the position itself.
    case NODE_CELL: { EngineValue v; v.kind = VALUE_CELL; v.ref = n.u.ref; return v; }
    case NODE_RANGE: { EngineValue v; v.kind = VALUE_RANGE; v.ref = n.u.ref; return v; }
    case NODE_NAMED_CELL:
    case NODE_NAMED_RANGE: {
      EngineValue v;
      v.ref = n.u.name->range;
      // The kind follows the range the name has now and not the kind of the node, so a name that
      // covers one cell today and several tomorrow still evaluates properly.
      bool single = v.ref.FirstRow() == v.ref.LastRow() && v.ref.FirstCol() == v.ref.LastCol();
      v.kind = single ? VALUE_CELL : VALUE_RANGE;
      return v;
    }
    case NODE_NAME: Raise(ENGINE_ERR_UNRESOLVED_NAME);
    case NODE_ARG:
    case NODE_EXTENSION: Raise(ENGINE_ERR_UNCONSUMED);
    case NODE_FUNCTION: {
      if (n.u.function == nullptr)
        Raise(ENGINE_ERR_UNDEFINED_FUNCTION);
      std::vector<EngineValue> args;
      // Arguments form a linked list: child[0] of an argument node is its expression and child[1]
      // the next argument.
      for (uint16_t a = n.child[0]; a != NODE_NONE && a < f->count; a = f->nodes[a].child[1]) {
        const FormulaNode& arg = f->nodes[a];
        // Such an argument is passed as formula and node index, leaving it to the function whether
        // and when to evaluate it.
        if (arg.Has(NODE_FLAG_UNEVALUATED)) {
          EngineValue v;
          v.kind = VALUE_UNEVALUATED;
          v.formula = f;
          v.node = arg.child[0];
          args.push_back(v);
        } else {
          // Cells and ranges arrive in the function as references, since EvalNode does not read
          // them.
          args.push_back(EvalNode(arg.child[0]));
        }
      }
      return n.u.function->routine(ev.sheet, args.data(), (int)args.size());
    }
    case NODE_RELATIVE: {
      int64_t dr = 0, dc = 0;
      // An absent offset counts as 0. Clamping comes before the cast because converting a huge
      // double to int64 is undefined; NaN comes out of fmin as 1e12 and is then refused by
      // InSheet.
      if (n.u.rel.rowOffset != NODE_NONE)
        dr = (int64_t)std::trunc(std::fmax(-1e12, std::fmin(1e12, ToNumber(EvalNode(n.u.rel.rowOffset)))));
      if (n.u.rel.colOffset != NODE_NONE)
        dc = (int64_t)std::trunc(std::fmax(-1e12, std::fmin(1e12, ToNumber(EvalNode(n.u.rel.colOffset)))));
      // In a formula at row 5, a row offset of -2 refers to row 3.
      int64_t r = (int64_t)ev.row + dr, c = (int64_t)ev.col + dc;
      if (!InSheet(r, c))
        Raise(ENGINE_ERR_RELATIVE_OUTSIDE);
      EngineValue v;
      v.kind = VALUE_CELL;
      v.ref = MakeEngineCellRef((int32_t)r, (int32_t)c, 0);
      return v;
    }
    case NODE_OPERATOR: return EvalOperator(n);
    default: Raise(ENGINE_ERR_UNKNOWN);
  }
}

// Compares the stored value with a new one, so that a recomputation that changes nothing does not
// flag the cell as changed. The types must match first because the value is a union.
bool SameValue(const EngineCell* c, uint32_t type, const EngineValue& v) {
  if (c->ValueType() != type)
    return false;
  switch (type) {
    case ENGINE_VALUE_NUMBER: return c->value.number == v.number;
    case ENGINE_VALUE_LONG_TEXT:
    case ENGINE_VALUE_SHORT_TEXT: return EngineCellText(c) == v.text;
    // Narrowed the way SetCellValue stores it, or a larger number would never match.
    case ENGINE_VALUE_ERROR: return c->value.error == (uint16_t)v.error;
    default: return true;
  }
}

uint32_t ValueTypeOf(const EngineValue& v) {
  switch (v.kind) {
    case VALUE_NUMBER: return ENGINE_VALUE_NUMBER;
    // Up to 8 characters fit the inline bytes of the cell, with no room needed for a terminator: 8
    // characters are short text, 9 are long text.
    case VALUE_STRING: return v.text.GetLength() > 8 ? ENGINE_VALUE_LONG_TEXT : ENGINE_VALUE_SHORT_TEXT;
    case VALUE_NA: return ENGINE_VALUE_NA;
    case VALUE_ERROR: return ENGINE_VALUE_ERROR;
    default: return ENGINE_VALUE_EMPTY;
  }
}

void WriteMessage(EngineSheet* s, const char* text) {
  // A text of 512 characters or more is cut to 511 plus the terminator. Callers check
  // messagePending beforehand, so that a message still waiting is not overwritten.
  std::snprintf(s->message, sizeof(s->message), "%s", text);
  s->messagePending = 0;
}

// Evaluates the expression of a formula cell into its value.
void ComputeCell(int sheet, EngineSheet* s, EngineCell* cell) {
  // Formula errors come back as a value. A DeferredRead or a memory failure leaves through here
  // before the cell is touched, so the old value survives and the computation can be repeated.
  EngineValue v = EvaluateFormulaAt(sheet, cell->row, cell->col, cell->formula, cell->formula->expression);
  if (v.kind == VALUE_RANGE)
    v = EngineValue::Error(ENGINE_ERR_RESULT_IS_RANGE);
  // Has to come before SetCellValue, which destroys the old value.
  if (!SameValue(cell, ValueTypeOf(v), v))
    cell->Set(ENGINE_FLAG_CHANGED, true);
  SetCellValue(cell, v);
  // Only the first error is reported while a message is waiting; later failing cells still store
  // their error value.
  if (v.kind == VALUE_ERROR && s->messagePending != 0) {
    CString inner;
    inner.Format("ERROR: %s %s ", GetEngineErrorText(v.error), (const char*)v.text);
    const char* letters = ColumnIndexToLetters(cell->col);
    CString msg;
    msg.Format("Cell %s%u: %s", letters != nullptr ? letters : "", (unsigned)cell->row, (const char*)inner);
    WriteMessage(s, msg);
  }
}

// The formula cells a formula depends on (its tracked references outside its constraint).
void CollectDependencies(EngineSheet* s, const EngineCell* cell, std::vector<EngineCell*>& out) {
  const CompiledFormula* f = cell->formula;
  if (f == nullptr)
    return;
  // True for nodes that do not count as dependencies. It starts with the constraint's nodes, then
  // gains those below untracked arguments.
  bool skip[FORMULA_MAX_NODES];
  MarkConstraintNodes(f, skip);
  // References inside an untracked argument do not count.
  for (int i = 0; i < f->count; i++) {
    if (f->nodes[i].Kind() != NODE_ARG || !f->nodes[i].Has(NODE_FLAG_UNTRACKED))
      continue;
    // Large enough for any formula: each node is expanded at most once and pushes at most three
    // children, plus the one starting entry.
    uint16_t stack[FORMULA_MAX_NODES * 3 + 1];
    int top = 0;
    stack[top++] = f->nodes[i].child[0];
    while (top > 0) {
      uint16_t k = stack[--top];
      // The skip mark doubles as the visited mark, so shared nodes are not walked twice.
      if (k >= f->count || skip[k])
        continue;
      skip[k] = true;
      uint16_t ch[3];
      FormulaNodeChildren(f->nodes[k], ch);
      for (uint16_t c : ch)
        if (c != NODE_NONE)
          stack[top++] = c;
    }
  }
  for (int i = 0; i < f->count; i++) {
    if (skip[i])
      continue;
    const FormulaNode& n = f->nodes[i];
    EngineCellRef r;
    switch (n.Kind()) {
      case NODE_CELL: case NODE_RANGE: r = n.u.ref; break;
      case NODE_NAMED_CELL: case NODE_NAMED_RANGE: r = n.u.name->range; break;
      default: continue;
    }
    // A single cell costs one hash lookup. Duplicates are not filtered out: when EvaluateCell
    // meets a cell the second time, it is already current and merely has its stamp compared.
    if (r.FirstRow() == r.LastRow() && r.FirstCol() == r.LastCol()) {
      EngineCell* c = FindEngineCell(s, r.FirstRow(), r.FirstCol());
      if (c != nullptr && c->IsFormula())
        out.push_back(c);
    } else {
      // A range may include the formula's own cell, which EvaluateCell then finds in progress and
      // reports as a cycle.
      ForEachCellInRange(s, r, ENGINE_POOL_FORMULAS, [&](EngineCell* c) {
        if (c->IsFormula())
          out.push_back(c);
      });
    }
  }
}

bool IntersectsMarked(const EngineSheet* s, const EngineCell* cell) {
  // Which cells a relative reference or a range built from two cell values reads is known only
  // when the formula runs: such a formula is always affected.
  const CompiledFormula* rf = cell->formula;
  for (int i = 0; rf != nullptr && i < rf->count; i++) {
    const FormulaNode& n = rf->nodes[i];
    if (n.Kind() == NODE_RELATIVE || (n.Kind() == NODE_OPERATOR && n.u.op == OP_RANGE))
      return true;
  }
  for (const EngineCellRef& m : s->marked) {
    // A formula lying in a marked range is itself affected, which covers one that has just been
    // stored.
    if (m.Contains(cell->row, cell->col))
      return true;
    const CompiledFormula* f = cell->formula;
    // Only direct references are tested. Formulas further down a chain are found by EvaluateCell,
    // when a cell they read carries a newer stamp.
    for (int i = 0; f != nullptr && i < f->count; i++) {
      const FormulaNode& n = f->nodes[i];
      switch (n.Kind()) {
        case NODE_CELL: case NODE_RANGE:
          if (EngineRangesIntersect(n.u.ref, m)) return true;
          break;
        case NODE_NAMED_CELL: case NODE_NAMED_RANGE:
          if (EngineRangesIntersect(n.u.name->range, m)) return true;
          break;
        default:
          break;
      }
    }
  }
  return false;
}

int RecalcPass(int sheet, EngineSheet* s) {
  // The batch lets the pool walks below run while cells are evaluated. The returned mask must go
  // back to EndCellBatch on both the normal and the failing way out.
  int batch = BeginCellBatch(s, ENGINE_POOL_ALL);
  int violations = 0;
  try {
    bool any = false;
    // An empty list of marked ranges means that everything is affected.
    bool all = s->marked.empty();
    ForEachPoolCell(&s->pools[1], [&](EngineCell* c) {
      if (!c->Is(ENGINE_FLAG_LINKED))
        return;
      // Cleared on unaffected formulas too: each must check its dependencies again before its
      // value counts as up to date. Losing the current flag alone does not force a computation.
      c->flags &= ~(ENGINE_FLAG_CURRENT | ENGINE_FLAG_IN_PROGRESS | ENGINE_FLAG_CYCLE);
      if (all || IntersectsMarked(s, c)) {
        c->Set(ENGINE_FLAG_RECOMPUTE, true);
        any = true;
      }
    });
    if (any) {
      // Raised once per pass. If it goes from 7 to 8, a recomputed cell gets 8, and a dependent
      // still at 7 sees that it must compute as well.
      s->stamp++;
      // Without this setting the formulas stay not current, and are evaluated when they are next
      // read or displayed.
      if (s->recalcAll)
        ForEachPoolCell(&s->pools[1], [&](EngineCell* c) {
          if (c->Is(ENGINE_FLAG_LINKED) && !c->Is(ENGINE_FLAG_CURRENT))
            EvaluateCell(sheet, c);
        });
    }
    // While a message is waiting the constraints are not tested, and the pass returns 0
    // violations.
    if (s->constraintCheck && s->messagePending != 0) {
      // The constants pool is included because formulas without references live there;
      // placeholders have no formula to test.
      for (int p = 0; p < 2; p++)
        ForEachPoolCell(&s->pools[p], [&](EngineCell* c) {
          if (!c->Is(ENGINE_FLAG_LINKED) || !c->IsFormula() || c->formula == nullptr ||
              c->formula->constraint == NODE_NONE)
            return;
          EngineValue v = EvaluateFormulaAt(sheet, c->row, c->col, c->formula, c->formula->constraint);
          // Only a numeric result of 0 or NaN is a violation. A constraint that ends in an error
          // or a string does not count as violated.
          bool violated = v.kind == VALUE_NUMBER && (v.number == 0 || std::isnan(v.number));
          if (violated != c->Is(ENGINE_FLAG_VIOLATED))
            c->Set(ENGINE_FLAG_CHANGED, true);
          c->Set(ENGINE_FLAG_VIOLATED, violated);
          if (violated)
            violations++;
        });
      if (violations == 1) {
        WriteMessage(s, "There is 1 constraint violation!");
      } else if (violations > 1) {
        CString msg;
        msg.Format("There are %d constraint violations!", violations);
        WriteMessage(s, msg);
      }
    }
  } catch (...) {
    EndCellBatch(s, batch);
    EngineRethrow();
  }
  EndCellBatch(s, batch);
  return violations;
}

}  // namespace

void EngineRaiseError(int number, const char* detail) {
  // Thrown by value with the detail held in a CString. EvaluateFormulaAt turns it into an error
  // value, and ToComparable may replace its number on the way.
  throw EngineErrorThrow{number, CString(detail)};
}

EngineValue EvaluateFormulaAt(int sheet, uint32_t row, uint32_t col, const CompiledFormula* f, uint16_t root) {
  GX_EVAL_STATE& ev = EvalState();
  // A full copy of the outer evaluation, put back on each exit below.
  GX_EVAL_STATE saved = ev;
  ev.sheet = sheet;
  ev.s = GetEngineSheet(sheet);
  ev.row = row;
  ev.col = col;
  ev.f = f;
  ev.depth = saved.depth + 1;
  EngineValue result;
  try {
    if (f == nullptr || root == NODE_NONE)
      EngineRaiseError(ENGINE_ERR_UNCONSUMED);
    result = EvalNode(root);
    // A formula such as =A1 ends as a cell reference and is read here, while the state still
    // belongs to this formula. A range result is left for the caller, and ComputeCell makes an
    // error of it.
    if (result.kind == VALUE_CELL)
      result = ToValue(result);
    if (result.kind == VALUE_UNEVALUATED)
      result = EngineValue::Error(ENGINE_ERR_UNCONSUMED);
  } catch (const EngineErrorThrow& e) {
    // The number and detail become the result, so a formula error does not travel beyond this
    // call; the engine state remembers the last number.
    result = EngineValue::Error(e.number);
    result.text = e.detail;
    GetEngineState()->m_nErrorNumber = e.number;
  } catch (const std::bad_alloc&) {
    ev = saved;
    AfxThrowMemoryException();
  } catch (...) {
    // A DeferredRead also passes here on its way to the loop in EvaluateCell; the state must be
    // restored first, as that loop goes on evaluating.
    ev = saved;
    EngineRethrow();
  }
  ev = saved;
  return result;
}

void EvaluateCell(int sheet, EngineCell* cell) {
  // A cell being evaluated is marked current too, so calling this again for it returns at once.
  if (cell == nullptr || !cell->IsFormula() || cell->formula == nullptr || cell->Is(ENGINE_FLAG_CURRENT))
    return;
  EngineSheet* s = GetEngineSheet(sheet);
  // An explicit stack instead of recursion, so that a chain of any length cannot overflow the
  // machine stack.
  struct Frame {
    EngineCell* cell;
    // Start of this frame's dependencies in the shared list; the list is cut back to it when the
    // frame is done.
    size_t depsBegin;
    // Absolute index into the shared list of the dependency to look at next, not an offset from
    // depsBegin.
    size_t next;
    // The formula has to be computed. If it stays false, the stored value is still right and the
    // cell is merely marked current.
    bool must;
    // Set for a cell no longer linked in the sheet: its remaining dependencies and its computation
    // are skipped.
    bool stop;
  };
  std::vector<Frame> stack;
  std::vector<EngineCell*> deps;
  struct LoopCount {
    LoopCount() { ++ActiveEvaluationLoops(); }
    ~LoopCount() { --ActiveEvaluationLoops(); }
  } loopCount;
  auto push = [&](EngineCell* c) {
    // In progress reveals a cycle when the cell is met again; current keeps CellValue and nested
    // calls from starting it a second time.
    c->flags |= ENGINE_FLAG_CURRENT | ENGINE_FLAG_IN_PROGRESS;
    // Built before the dependencies are collected, so that both indexes point at the first one to
    // be added.
    Frame fr{c, deps.size(), deps.size(), c->Is(ENGINE_FLAG_REWRITTEN) || c->Is(ENGINE_FLAG_RECOMPUTE), false};
    CollectDependencies(s, c, deps);
    stack.push_back(fr);
  };
  try {
    push(cell);
    while (!stack.empty()) {
      Frame& fr = stack.back();
      // The top frame's dependencies run to the end of the list: frames above it truncated the
      // list back to where theirs began when they were done.
      if (!fr.stop && fr.next < deps.size()) {
        EngineCell* d = deps[fr.next];
        if (d->Is(ENGINE_FLAG_IN_PROGRESS)) {
          // d waits on us: every cell from d's frame up is part of the cycle.
          for (size_t i = stack.size(); i-- > 0;) {
            // With A1 reading B1 and B1 reading A1, the stack is A1, B1 when A1 is met again: B1
            // is marked first, then A1, where the walk stops.
            stack[i].cell->Set(ENGINE_FLAG_CYCLE, true);
            if (stack[i].cell == d)
              break;
          }
          s->cycleFound = 1;
          // The cyclic dependency is passed over, and the frame is computed with whatever value
          // that cell holds.
          fr.next++;
          continue;
        }
        if (!d->Is(ENGINE_FLAG_CURRENT)) {
          // Pushing may reallocate the stack, so fr must not be used afterwards. The index is not
          // advanced: d is seen again once it is current, and its stamp is compared then.
          push(d);
          continue;
        }
        if (d->Is(ENGINE_FLAG_CYCLE))
          s->cycleFound = 1;
        if (!fr.cell->Is(ENGINE_FLAG_LINKED))
          fr.stop = true;
        // The dependency was computed after this cell was, so the stored value is out of date.
        if (d->stamp > fr.cell->stamp)
          fr.must = true;
        fr.next++;
        continue;
      }
      EngineCell* c = fr.cell;
      if (!fr.stop && fr.must) {
        try {
          ComputeCell(sheet, s, c);
        } catch (const DeferredRead& read) {
          // The cell read is brought up to date first (it is neither current nor in progress, or
          // the read would not have been deferred); this frame stays and computes again after it.
          push(read.cell);
          // fr may be stale after the push. When the pushed frame is done, the list is back at its
          // former length, so this frame goes straight to computing again.
          continue;
        }
        // Reached only after a successful computation; a failed one leaves the flags set and the
        // cell is computed at the next attempt.
        c->flags &= ~(ENGINE_FLAG_REWRITTEN | ENGINE_FLAG_RECOMPUTE);
        c->stamp = s->stamp;
      }
      c->Set(ENGINE_FLAG_IN_PROGRESS, false);
      deps.resize(fr.depsBegin);
      stack.pop_back();
    }
  } catch (const std::bad_alloc&) {
    // Cells left on the stack were not finished. Without clearing these flags they would count as
    // up to date for good, or look like a cycle.
    for (Frame& fr : stack)
      fr.cell->flags &= ~(ENGINE_FLAG_IN_PROGRESS | ENGINE_FLAG_CURRENT);
    AfxThrowMemoryException();
  } catch (...) {
    for (Frame& fr : stack)
      fr.cell->flags &= ~(ENGINE_FLAG_IN_PROGRESS | ENGINE_FLAG_CURRENT);
    EngineRethrow();
  }
}

bool RecalculateSheet(int sheet, bool force) {
  EngineSheet* s = GetEngineSheet(sheet);
  if (s->manualRecalc && !force) {
    // In manual mode the marks are dropped, not kept for later. A forced run that finds no new
    // marks therefore treats all formulas as affected.
    s->marked.clear();
    return false;
  }
  s->status = ENGINE_STATUS_RUNNING | (force ? ENGINE_STATUS_FORCED : 0);
  s->cycleFound = 0;
  try {
    RecalcPass(sheet, s);
    if (s->cycleFound) {
      s->status |= ENGINE_STATUS_ITERATING;
      // Each further pass lets a cycle read the values of the one before. The marked ranges stay
      // in place, so the same cells are affected again. Iteration ends early only when constraints
      // are checked and none is violated.
      for (int i = 0; i < s->iterationLimit; i++) {
        int violations = RecalcPass(sheet, s);
        if (s->constraintCheck && violations == 0)
          break;
      }
    }
  } catch (...) {
    // Cleared after a failure as well, so that the next recalculation does not start from a
    // half-used list.
    s->marked.clear();
    s->status = 0;
    EngineRethrow();
  }
  s->marked.clear();
  s->status = 0;
  return true;
}

void MarkEngineRangeChanged(int sheet, const EngineCellRef& range) {
  EngineSheet* s = GetEngineSheet(sheet);
  // An invalid range is ignored instead of being added.
  if (!range.IsValid())
    return;
  // Many small ranges cost more to test than recalculating everything; the whole sheet stands
  // for them once there are too many.
  if (s->marked.size() >= kMaxMarkedRanges) {
    s->marked.clear();
    // With 64 ranges held, the next one replaces them all by the full sheet. The list must not
    // simply be emptied, although RecalcPass would read that as everything too: the next mark
    // would then narrow it to that mark alone.
    s->marked.push_back(MakeEngineRangeRef(1, 0, ENGINE_MAX_ROW, ENGINE_MAX_COL, 0));
    return;
  }
  try {
    s->marked.push_back(range);
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

void ClearEngineMarkedRanges(int sheet) {
  // An empty list does not mean that nothing needs doing: the next RecalcPass takes it as all
  // formulas being affected.
  GetEngineSheet(sheet)->marked.clear();
}

// ---------------------------------------------------------------------------------------------
// Storing

void SetCellValue(EngineCell* cell, const EngineValue& v) {
  switch (v.kind) {
    case VALUE_NUMBER:
      // The old value is released before the union is overwritten, since the pointer to a long
      // text shares its bytes with the number.
      EngineClearValue(cell);
      cell->value.number = v.number;
      cell->SetValueType(ENGINE_VALUE_NUMBER);
      break;
    case VALUE_STRING:
      // Kept whole: a long text is never cut.
      EngineSetTextValue(cell, v.text, (size_t)v.text.GetLength());
      break;
    case VALUE_NA:
      EngineClearValue(cell);
      cell->SetValueType(ENGINE_VALUE_NA);
      break;
    case VALUE_ERROR:
      EngineClearValue(cell);
      cell->value.error = (uint16_t)v.error;
      cell->SetValueType(ENGINE_VALUE_ERROR);
      break;
    // Kinds a cell cannot hold, such as ranges, leave it empty.
    default:
      EngineClearValue(cell);
      break;
  }
}

static bool InLimits(uint32_t row, uint32_t col) {
  // The column is unsigned and counts from 0, so it needs no lower test.
  return row >= 1 && row <= ENGINE_MAX_ROW && col <= ENGINE_MAX_COL;
}

// Takes the cell at a position out of the store, keeping its attached object for the new cell.
static CObject* TakeOldCell(EngineSheet* s, uint32_t row, uint32_t col) {
  EngineCell* old = FindEngineCell(s, row, col);
  // Detached first because the cell owns its object and the cell is deleted next. The caller
  // becomes the owner until PlaceCell hands it to the new cell.
  CObject* obj = DetachEngineObject(old);
  DeleteEngineCell(s, old);
  return obj;
}

static void PlaceCell(int sheet, EngineSheet* s, EngineCell* c, uint32_t row, uint32_t col, CObject* obj) {
  // The position is written before linking because the hash chain is chosen by row and column.
  c->row = row;
  c->col = col;
  c->object = obj;
  LinkEngineCell(s, c);
  // Marks the position even for constants, so that formulas reading it are recomputed by the next
  // pass.
  MarkEngineRangeChanged(sheet, MakeEngineCellRef((int32_t)row, (int32_t)col, 0));
}

bool StoreFormulaCell(int sheet, uint32_t row, uint32_t col, const char* text, bool keepValue,
                      const EngineValue* initial) {
  (void)keepValue;
  if (!InLimits(row, col))
    return false;
  EngineSheet* s = GetEngineSheet(sheet);
  // Compiled before the old cell is taken out, so a text that does not compile leaves the sheet as
  // it was.
  CompiledFormula* f = CompileFormulaText(sheet, text);
  if (f == nullptr)
    return false;
  s->changed = 1;
  CObject* obj = TakeOldCell(s, row, col);
  EngineCell* c;
  try {
    // A bare number such as 12 becomes a plain number cell. Hex notation, a constraint, a target
    // or a comment keep it a formula, as a number cell has no place for them.
    if (f->count == 1 && f->expression == 0 && f->nodes[0].Kind() == NODE_NUMBER &&
        !f->nodes[0].Has(NODE_FLAG_HEX) && f->constraint == NODE_NONE && f->target == NODE_NONE &&
        f->comment == nullptr) {
      c = AllocEngineCell(&s->pools[0]);
      c->SetKind(ENGINE_CELL_NUMBER);
      // Copied out before the formula that holds it is freed; f is then null, so the cell gets no
      // formula.
      c->value.number = f->nodes[0].u.number;
      c->SetValueType(ENGINE_VALUE_NUMBER);
      FreeCompiledFormula(f);
      f = nullptr;
    } else if (FormulaHasReferences(f)) {
      // Formulas with references go into the pool that RecalcPass walks.
      c = AllocEngineCell(&s->pools[1]);
      c->SetKind(ENGINE_CELL_FORMULA_REFS);
    } else {
      // Without references the result does not depend on other cells, so the cell sits among the
      // constants and is evaluated once, at the end of this function.
      c = AllocEngineCell(&s->pools[0]);
      c->SetKind(ENGINE_CELL_FORMULA);
    }
  } catch (...) {
    // Neither the formula nor the detached object belongs to a cell yet, so both are released
    // here.
    FreeCompiledFormula(f);
    delete obj;
    EngineRethrow();
  }
  c->formula = f;
  c->stamp = s->stamp;
  c->Set(ENGINE_FLAG_CHANGED, true);
  if (f != nullptr)
    c->Set(ENGINE_FLAG_RECOMPUTE, true);
  // A value supplied by the caller is taken as up to date without evaluating, until a
  // recalculation pass clears the current flag.
  if (c->Kind() == ENGINE_CELL_FORMULA_REFS && initial != nullptr) {
    SetCellValue(c, *initial);
    c->flags |= ENGINE_FLAG_CURRENT | ENGINE_FLAG_CHANGED;
    c->flags &= ~ENGINE_FLAG_RECOMPUTE;
  }
  PlaceCell(sheet, s, c, row, col, obj);
  // Has to follow PlaceCell, which sets the row and column the evaluation uses.
  if (c->Kind() == ENGINE_CELL_FORMULA)
    EvaluateCell(sheet, c);
  return true;
}

bool StoreNumberCell(int sheet, uint32_t row, uint32_t col, double number) {
  if (!InLimits(row, col))
    return false;
  EngineSheet* s = GetEngineSheet(sheet);
  CObject* obj = TakeOldCell(s, row, col);
  EngineCell* c = AllocEngineCell(&s->pools[0]);
  c->SetKind(ENGINE_CELL_NUMBER);
  c->value.number = number;
  c->SetValueType(ENGINE_VALUE_NUMBER);
  c->Set(ENGINE_FLAG_CHANGED, true);
  PlaceCell(sheet, s, c, row, col, obj);
  return true;
}

bool StoreTextCell(int sheet, uint32_t row, uint32_t col, const char* text, size_t len) {
  if (!InLimits(row, col))
    return false;
  EngineSheet* s = GetEngineSheet(sheet);
  CObject* obj = TakeOldCell(s, row, col);
  EngineCell* c = AllocEngineCell(&s->pools[0]);
  c->SetKind(ENGINE_CELL_TEXT);
  try {
    // An empty text still creates a cell of the text kind, with no value stored in it.
    if (len != 0)
      EngineSetTextValue(c, text, len);
  } catch (...) {
    // The new cell is not linked yet and the object not attached, so each must be released
    // separately.
    FreeEngineCell(c);
    delete obj;
    EngineRethrow();
  }
  c->Set(ENGINE_FLAG_CHANGED, true);
  PlaceCell(sheet, s, c, row, col, obj);
  return true;
}

bool StoreTextCell(int sheet, uint32_t row, uint32_t col, const char* text) {
  // A null text is stored like an empty one.
  return StoreTextCell(sheet, row, col, text != nullptr ? text : "", text != nullptr ? std::strlen(text) : 0);
}

bool StoreNotAvailableCell(int sheet, uint32_t row, uint32_t col) {
  if (!InLimits(row, col))
    return false;
  EngineSheet* s = GetEngineSheet(sheet);
  CObject* obj = TakeOldCell(s, row, col);
  EngineCell* c = AllocEngineCell(&s->pools[0]);
  // There is no kind for not-available: it is a text cell whose value type makes the difference.
  c->SetKind(ENGINE_CELL_TEXT);
  c->SetValueType(ENGINE_VALUE_NA);
  c->Set(ENGINE_FLAG_CHANGED, true);
  PlaceCell(sheet, s, c, row, col, obj);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Texts of a cell

static CString NumberText(double d) {
  CString t;
  // Fourteen significant digits hide binary rounding: 0.1+0.2 shows as 0.3.
  t.Format("%.14g", d);
  return t;
}

CString EngineCellDisplayText(int sheet, EngineCell* cell) {
  if (cell == nullptr)
    return CString();
  EngineSheet* s = GetEngineSheet(sheet);
  // Formulas may wait until they are shown. Those without references were already evaluated when
  // stored.
  if (cell->Kind() == ENGINE_CELL_FORMULA_REFS && !cell->Is(ENGINE_FLAG_CURRENT))
    EvaluateCell(sheet, cell);
  // With an iteration limit above 0 the value reached by iterating is shown instead.
  if (cell->Is(ENGINE_FLAG_CYCLE) && s->iterationLimit == 0)
    return CString("Cycle!");
  switch (cell->ValueType()) {
    case ENGINE_VALUE_EMPTY: return CString();
    case ENGINE_VALUE_NA: return CString("#N/A");
    case ENGINE_VALUE_ERROR: return CString("Error!");
    case ENGINE_VALUE_NUMBER: return NumberText(cell->value.number);
    case ENGINE_VALUE_LONG_TEXT:
    case ENGINE_VALUE_SHORT_TEXT: return EngineCellText(cell);
    default: return CString("Value?");
  }
}

CString EngineCellEditText(int sheet, EngineCell* cell) {
  if (cell == nullptr)
    return CString();
  // The text is rebuilt from the compiled formula, so the value and its errors do not appear here.
  if (cell->IsFormula())
    return FormulaToText(sheet, cell->formula);
  switch (cell->ValueType()) {
    case ENGINE_VALUE_EMPTY: return CString();
    case ENGINE_VALUE_NA: return CString("#N/A");
    case ENGINE_VALUE_ERROR: return CString("Error!");
    case ENGINE_VALUE_NUMBER: return NumberText(cell->value.number);
    case ENGINE_VALUE_LONG_TEXT:
    // The apostrophe sets text apart from numbers: the text 12 reads '12, the number 12 reads 12.
    case ENGINE_VALUE_SHORT_TEXT: return CString("'") + EngineCellText(cell);
    default: return CString("Value?");
  }
}

EngineValue EngineCellOperand(int sheet, uint32_t row, uint32_t col) {
  (void)sheet;
  // Reads from the sheet of the running evaluation, so it may be called only while a formula is
  // being evaluated, for instance from a function routine; otherwise there is no current sheet.
  return CellValue(row, col);
}
