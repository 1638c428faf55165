#!/usr/bin/env python3
"""Fails when src/ gets an include circle or system calls outside src/platform.

A component is a file pair (Foo.h + Foo.cpp); component A depends on B when
one of A's files includes one of B's. Any cycle in that graph is reported.
System headers (POSIX, X11, iconv, Windows) may be included only under
src/platform; the platform layer's own headers (src/platform/*.h) include
none of POSIX, iconv or Windows (their sources per system do, in posix/ and
win/), and <windows.h> stands only in src/platform/win.
"""
import os
import re
import sys

SYSTEM_ONLY_IN_PLATFORM = re.compile(
    r'#\s*include\s*<(unistd\.h|fcntl\.h|iconv\.h|dlfcn\.h|poll\.h|signal\.h|csignal|sys/[^>]+|X11/[^>]+|xcb/[^>]+)>')
INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
OS_HEADER = re.compile(
    r'#\s*include\s*<(windows\.h|unistd\.h|fcntl\.h|iconv\.h|dirent\.h|sys/[^>]+)>')
WINDOWS_HEADER = re.compile(r'#\s*include\s*<windows\.h>', re.IGNORECASE)


def components(src):
    graph, problems = {}, []
    for folder, _, files in os.walk(src):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            comp = os.path.splitext(rel)[0]
            text = open(path, encoding='utf-8', errors='replace').read()
            for m in INCLUDE.finditer(text):
                target = os.path.splitext(m.group(1))[0]
                if target != comp:
                    graph.setdefault(comp, set()).add(target)
            if not rel.startswith('platform' + os.sep):
                for m in SYSTEM_ONLY_IN_PLATFORM.finditer(text):
                    problems.append(f'{rel}: <{m.group(1)}> belongs in src/platform')
            if os.path.dirname(rel) == 'platform' and rel.endswith('.h'):
                for m in OS_HEADER.finditer(text):
                    problems.append(f'{rel}: <{m.group(1)}> in a header of the platform layer (put it in posix/ or win/)')
            if WINDOWS_HEADER.search(text) and not rel.startswith(os.path.join('platform', 'win') + os.sep):
                problems.append(f'{rel}: <windows.h> belongs in src/platform/win')
    return graph, problems


def cycles(graph):
    """Strongly connected components with more than one member (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main():
    src = sys.argv[1]
    graph, problems = components(src)
    for group in cycles(graph):
        problems.append('include circle: ' + ' <-> '.join(group))
    for p in problems:
        print(p)
    print(f'{len(graph)} components checked, {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
