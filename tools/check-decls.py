#!/usr/bin/env python3
"""Fails when one name is declared in two headers.

Usage: tools/check-decls.py <root> [<root> ...]
Each root is a folder whose *.h files (at any depth) are scanned, or a
single header. A declaration is a function or extern variable declaration
outside any record or function body, as the house format writes it:
starting at column 0, ending in ';' before any '{', and not inline,
static, a template, a typedef or a using. Names are compared without their
parameters and with the namespaces they sit in: overloads in one header
are one declaration; one name in two headers is two, whatever the
signatures.
"""
import os
import re
import sys

SKIP = re.compile(r'^(inline|static|template|typedef|using|constexpr|consteval|namespace|struct|class|union|enum|friend|return|#|//|/\*|\*|}|extern "C")')
NAME = re.compile(r'\b([A-Za-z_]\w*)\s*\(')
EXTERN = re.compile(r'^extern\s+[^(;]*?\b([A-Za-z_]\w*)\s*(\[[^\]]*\])*\s*;')


def strip(line):
    """The line without comments, string and character literals."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(\\.|[^'\\])*'", "''", line)
    return re.sub(r'//.*', '', line)


def declarations(path):
    """(name, line number) of each top-level declaration of the header,
    names inside namespaces qualified by them."""
    with open(path, encoding='utf-8', errors='replace') as f:
        lines = f.read().split('\n')
    out = []
    scopes = []  # one entry per open brace: a namespace's name, '' for extern "C", None otherwise
    in_comment = False
    i = 0
    while i < len(lines):
        raw = lines[i]
        start = i
        i += 1
        line = strip(raw)
        if in_comment:
            if '*/' not in line:
                continue
            line = line.split('*/', 1)[1]
            in_comment = False
        line = re.sub(r'/\*.*?\*/', '', line)
        if '/*' in line:
            line = line.split('/*', 1)[0]
            in_comment = True
        top = all(s is not None for s in scopes)
        m = re.match(r'^\s*(inline\s+)?namespace\s*([\w:]*)\s*\{', line)
        if m:
            scopes.append(m.group(2))
            line = line[m.end():]
        elif re.match(r'^\s*extern "C"\s*\{', raw):
            scopes.append('')
            line = line[line.index('{') + 1:]
        elif (top and raw and raw[0] not in ' \t' and not SKIP.match(raw)):
            # The declaration may run on over the next lines up to ';' or '{'.
            text = line
            while ';' not in text and '{' not in text and i < len(lines) and i - start < 12:
                text += ' ' + strip(lines[i]).strip()
                i += 1
            name = declared(text)
            if name:
                ns = '::'.join(s for s in scopes if s)
                out.append(((ns + '::' if ns else '') + name, start + 1))
            line = text
        for c in line:
            if c == '{':
                scopes.append(None)
            elif c == '}' and scopes:
                scopes.pop()
    return out


def declared(text):
    """The name a declaration's text declares, or None."""
    if ';' not in text or '{' in text.split(';')[0]:
        return None
    decl = text.split(';')[0] + ';'
    m = EXTERN.match(decl)
    if m:
        return m.group(1)
    decl = re.sub(r'^(\[\[\w+\]\]\s*)+', '', decl)
    decl = re.sub(r'^extern\s+', '', decl)
    m = NAME.search(decl)
    if not m or decl.lstrip().startswith('('):
        return None
    if m.group(1) in ('operator', 'alignas', 'decltype', 'sizeof', 'static_assert', '__attribute__'):
        return None
    return m.group(1)


def headers(roots):
    for root in roots:
        if os.path.isfile(root):
            yield root
            continue
        for d, subdirs, files in os.walk(root):
            subdirs.sort()
            for f in sorted(files):
                if f.endswith('.h'):
                    yield os.path.join(d, f)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().split('\n')[2], file=sys.stderr)
        return 2
    where = {}
    for h in headers(argv[1:]):
        seen = set()
        for name, line in declarations(h):
            if name in seen:
                continue  # an overload in the same header
            seen.add(name)
            where.setdefault(name, []).append('%s:%d' % (h, line))
    bad = 0
    for name in sorted(where):
        if len(where[name]) > 1:
            print('%s is declared in %d headers:\n  %s' % (name, len(where[name]), '\n  '.join(where[name])))
            bad = 1
    return bad


if __name__ == '__main__':
    sys.exit(main(sys.argv))
