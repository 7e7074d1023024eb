"""Totals of a callgrind profile made with --dump-instr=yes --compress-pos=no
--compress-strings=no: the instructions as valgrind counts them (a REP-prefixed string instruction
once per iteration), and with each REP instruction counted once per execution, which is the
count of the instruction that follows it in the same object (it falls through to it)."""
import re
import subprocess
import sys
from collections import defaultdict


def main(path):
    cost = defaultdict(int)  # (object, address) -> instructions counted there
    obj = None
    call_cost_next = False
    with open(path) as f:
        for line in f:
            if line.startswith('ob='):
                obj = line[3:].strip()
            elif line.startswith('calls='):
                call_cost_next = True  # the next cost line is the call's inclusive cost
            elif line.startswith('0x'):
                if call_cost_next:
                    call_cost_next = False
                    continue
                fields = line.split()
                cost[(obj, int(fields[0], 16))] += int(fields[-1])
    total = sum(cost.values())
    repeats = 0
    for o in sorted({k[0] for k in cost if k[0] and k[0].startswith('/')}):
        listing = subprocess.run(['objdump', '-d', '--no-show-raw-insn', o],
                                 capture_output=True, text=True).stdout
        insns = []
        for l in listing.splitlines():
            m = re.match(r'\s*([0-9a-f]+):\s+(\S.*)', l)
            if m:
                insns.append((int(m.group(1), 16), m.group(2)))
        for (a, text), (after, _) in zip(insns, insns[1:]):
            if re.match(r'rep\w*\s+(movs|stos|cmps|scas|lods)', text) and (o, a) in cost:
                repeats += cost[(o, a)] - cost.get((o, after), 0)
    print(f'instructions (valgrind): {total}')
    print(f'instructions (REP once): {total - repeats}')


if __name__ == '__main__':
    main(sys.argv[1])
