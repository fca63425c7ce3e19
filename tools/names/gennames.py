#!/usr/bin/env python3
"""Writes the named-constant headers from the tables that define the numbers.

  core/base/statenames.tbl         -> core/base/stateids.h  (state indices, values)
  launcher/resources/voxlane.rc    -> core/base/stringids.h (string ids named by a
                                      trailing "// kStrName" on their line)

and checks the tables that must agree with them: every key of the settings
table (core/base/io/savedstates.h) names its index kState<Key>, and every code
of err.cpp's ErrorCodeTable has a name in err.h.

  gennames.py [--root DIR] [--out DIR] [--check]

--root is the source tree (default: the tree this script sits in), --out where
the headers go (default: the tree). --check writes nothing and fails when a
checked-in header is not what the tables give. Exit status 0, or 1 with one
line per fault on stderr.
"""
import argparse
import os
import re
import sys

STATE_TABLE = 'core/base/statenames.tbl'
SAVED_STATES = 'core/base/io/savedstates.h'
RC_SCRIPT = 'launcher/resources/voxlane.rc'
ERR_HEADER = 'core/base/err.h'
ERR_TABLE = 'core/base/err.cpp'
STATE_HEADER = 'core/base/stateids.h'
STRING_HEADER = 'core/base/stringids.h'
STATE_COUNT = 674  # kStateVarCount

IDENT = re.compile(r'[A-Za-z_][A-Za-z0-9_]*$')


class Faults:
    def __init__(self):
        self.lines = []

    def add(self, where, text):
        self.lines.append(f'{where}: {text}')


def read(root, rel):
    with open(os.path.join(root, rel), encoding='latin-1') as f:
        return f.read()


def parse_number(text):
    return int(text, 16) if text.lower().startswith('0x') else int(text, 10)


def read_states(root, faults):
    """Rows (index, name, [(value name, value)], comment) in table order."""
    rows, by_index, by_name, values = [], {}, {}, {}
    for n, line in enumerate(read(root, STATE_TABLE).splitlines(), 1):
        where = f'{STATE_TABLE}:{n}'
        body, _, comment = line.partition('#')
        fields = body.split()
        if not fields:
            continue
        if len(fields) < 2 or not re.fullmatch(r'\d+', fields[0]):
            faults.add(where, 'a row is: index Name [kValue=N ...] # comment')
            continue
        index, name = int(fields[0]), fields[1]
        full = 'kState' + name
        if not IDENT.match(full):
            faults.add(where, f'"{name}" does not make a name')
            continue
        if index >= STATE_COUNT:
            faults.add(where, f'index {index} is outside the store (0-{STATE_COUNT - 1})')
        if index in by_index:
            faults.add(where, f'index {index} is named twice: {by_index[index]} and {full}')
        if full in by_name:
            faults.add(where, f'{full} names two indices: {by_name[full]} and {index}')
        by_index.setdefault(index, full)
        by_name.setdefault(full, index)
        named = []
        for item in fields[2:]:
            m = re.fullmatch(r'(k[A-Za-z0-9_]+)=(0x[0-9A-Fa-f]+|\d+)', item)
            if not m:
                faults.add(where, f'"{item}" is not a value (kName=N)')
                continue
            vname, value = m.group(1), parse_number(m.group(2))
            if value > 0xFFFF:
                faults.add(where, f'{vname} = {value} does not fit 16 bits')
            if vname in values or vname in by_name:
                faults.add(where, f'{vname} is named twice')
            values[vname] = index
            named.append((vname, value, m.group(2)))
        rows.append((index, full, named, comment.strip()))
    return rows, by_index


def check_saved_states(root, by_index, faults):
    text = read(root, SAVED_STATES)
    for m in re.finditer(r'\{(0x[0-9A-Fa-f]+|\d+), "([^"]*)", -?\d+\}', text):
        index, key = parse_number(m.group(1)), m.group(2)
        want = 'kState' + key[:1].upper() + key[1:]
        have = by_index.get(index)
        if have != want:
            faults.add(SAVED_STATES, f'key "{key}" is index {index}, which {STATE_TABLE} '
                       f'names {have or "nothing"}, not {want}')


def rc_string_end(line, start):
    """The position after the quoted string that opens at start, or -1."""
    i = start + 1
    while i < len(line):
        c = line[i]
        if c == '\\':
            i += 2
            continue
        if c == '"':
            if i + 1 < len(line) and line[i + 1] == '"':
                i += 2
                continue
            return i + 1
        i += 1
    return -1


def read_strings(root, faults):
    """(id, name, text) for every string line that ends in "// kStrName"."""
    out, by_id, by_name = [], {}, {}
    in_table = False
    for n, line in enumerate(read(root, RC_SCRIPT).splitlines(), 1):
        stripped = line.strip()
        if stripped == 'STRINGTABLE':
            in_table = True
            continue
        if stripped == 'END':
            in_table = False
            continue
        if not in_table:
            continue
        m = re.match(r'\s*(\d+)\s*,\s*"', line)
        if not m:
            continue
        end = rc_string_end(line, m.end() - 1)
        if end < 0:
            continue
        rest = line[end:].strip()
        if not rest.startswith('//'):
            continue
        name = rest[2:].strip()
        where = f'{RC_SCRIPT}:{n}'
        if not re.fullmatch(r'kStr[A-Z0-9][A-Za-z0-9_]*', name):
            faults.add(where, f'"{name}" is not a string name (kStrName)')
            continue
        sid = int(m.group(1))
        if name in by_name:
            faults.add(where, f'{name} names two strings: {by_name[name]} and {sid}')
        if sid in by_id:
            faults.add(where, f'string {sid} is named twice: {by_id[sid]} and {name}')
        by_name.setdefault(name, sid)
        by_id.setdefault(sid, name)
        out.append((sid, name, line[m.end():end - 1]))
    return sorted(out)


def check_error_codes(root, faults):
    names = {}
    for m in re.finditer(r'inline constexpr int32_t (err\w+) = (-?\d+);', read(root, ERR_HEADER)):
        names.setdefault(int(m.group(2)), m.group(1))
    table = re.search(r'ErrorCodeTable\[\] = \{(.*?)\};', read(root, ERR_TABLE), re.S)
    if not table:
        faults.add(ERR_TABLE, 'no ErrorCodeTable')
        return
    for m in re.finditer(r'\{(-\d+), (\d+)\}', table.group(1)):
        if int(m.group(1)) not in names:
            faults.add(ERR_TABLE, f'code {m.group(1)} (string {m.group(2)}) has no name in {ERR_HEADER}')


def comment_text(text, width=60):
    text = ''.join(c for c in text if ' ' <= c <= '~')
    if len(text) > width:
        text = text[:width - 3] + '...'
    return text.rstrip('\\')  # a comment must not end in a line continuation


def state_header(rows):
    out = [
        '// State indices, and the named values of some states. Generated by',
        f'// tools/names/gennames.py from {STATE_TABLE}; do not edit.',
        '#pragma once',
        '',
        '#include <cstdint>',
        '',
    ]
    for index, name, named, comment in rows:
        line = f'inline constexpr int16_t {name} = {index};'
        out.append(f'{line}  // {comment}' if comment else line)
        for vname, _, spelled in named:
            out.append(f'inline constexpr uint16_t {vname} = {spelled};')
    return '\n'.join(out) + '\n'


def string_header(strings):
    out = [
        '// String ids of the resource script that the code names. Generated by',
        f'// tools/names/gennames.py from {RC_SCRIPT}; do not edit.',
        '#pragma once',
        '',
        '#include <cstdint>',
        '',
    ]
    for sid, name, text in strings:
        out.append(f'inline constexpr uint32_t {name} = {sid};  // "{comment_text(text)}"')
    return '\n'.join(out) + '\n'


def main():
    here = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--root', default=here)
    ap.add_argument('--out')
    ap.add_argument('--check', action='store_true')
    args = ap.parse_args()
    out_root = args.out or args.root

    faults = Faults()
    rows, by_index = read_states(args.root, faults)
    check_saved_states(args.root, by_index, faults)
    strings = read_strings(args.root, faults)
    check_error_codes(args.root, faults)
    if faults.lines:
        for line in faults.lines:
            print(line, file=sys.stderr)
        return 1

    headers = {STATE_HEADER: state_header(rows), STRING_HEADER: string_header(strings)}
    stale = 0
    for rel, text in headers.items():
        path = os.path.join(out_root, rel)
        if args.check:
            try:
                with open(path, encoding='latin-1') as f:
                    current = f.read()
            except OSError:
                current = None
            if current != text:
                print(f'{rel}: not as generated (run make names)', file=sys.stderr)
                stale = 1
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='latin-1', newline='\n') as f:
            f.write(text)
    return stale


if __name__ == '__main__':
    sys.exit(main())
