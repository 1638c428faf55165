#!/usr/bin/env python3
"""Fails when src/ gets an include circle or system calls outside src/platform.

A component is a file pair (Foo.h + Foo.cpp); component A depends on B when
one of A's files includes one of B's. Any cycle in that graph is reported.
System headers (POSIX, X11, iconv, Windows) may be included only under
src/platform; the platform layer's own headers (src/platform/**/*.h) include
none of POSIX, iconv or Windows (their sources per system do, in posix/ and
win/), and <windows.h> stands only in src/platform/win. Folder to folder,
an include must follow the table of allowed edges (allowed_edges.txt beside
this script, or the file given second); so must a forward declaration of a
class that src/ defines in another folder, since naming a class is using it.
"""
import os
import re
import sys

SYSTEM_ONLY_IN_PLATFORM = re.compile(
    r'#\s*include\s*<(unistd\.h|fcntl\.h|iconv\.h|dlfcn\.h|poll\.h|signal\.h|csignal|dirent\.h|malloc\.h|pwd\.h|grp\.h|'
    r'pthread\.h|sched\.h|termios\.h|netdb\.h|netinet/[^>]+|arpa/[^>]+|sys/[^>]+|X11/[^>]+|xcb/[^>]+)>')
INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
OS_HEADER = re.compile(
    r'#\s*include\s*<(windows\.h|unistd\.h|fcntl\.h|iconv\.h|dirent\.h|malloc\.h|pwd\.h|grp\.h|pthread\.h|sys/[^>]+)>')
WINDOWS_HEADER = re.compile(r'#\s*include\s*<windows\.h>', re.IGNORECASE)
CLASS_DEFINITION = re.compile(r'^(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^;{]*)?\{', re.M)
FORWARD_DECLARATION = re.compile(r'^(?:class|struct)\s+(\w+)\s*;', re.M)


def included(rel, name):
    """The src-relative path an include names: "folder/File.h" from the root,
    "./x" and "../x" from the including file's folder, a bare name beside it."""
    if name.startswith(('./', '../')) or '/' not in name:
        return os.path.normpath(os.path.join(os.path.dirname(rel), name)).replace(os.sep, '/')
    return name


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
                target = os.path.splitext(included(rel, m.group(1)))[0].replace('/', os.sep)
                if target != comp:
                    graph.setdefault(comp, set()).add(target)
            if not rel.startswith('platform' + os.sep):
                for m in SYSTEM_ONLY_IN_PLATFORM.finditer(text):
                    problems.append(f'{rel}: <{m.group(1)}> belongs in src/platform')
            parts = rel.split(os.sep)
            if parts[0] == 'platform' and rel.endswith('.h') and 'posix' not in parts and 'win' not in parts:
                for m in OS_HEADER.finditer(text):
                    problems.append(f'{rel}: <{m.group(1)}> in a header of the platform layer (put it in posix/ or win/)')
            if WINDOWS_HEADER.search(text) and not rel.startswith(os.path.join('platform', 'win') + os.sep):
                problems.append(f'{rel}: <windows.h> belongs in src/platform/win')
    return graph, problems


def read_table(path):
    allowed = {}
    for line in open(path, encoding='utf-8'):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        folder, _, rest = line.partition(':')
        allowed[folder.strip()] = set(rest.split())
    return allowed


def source_files(src):
    """(path relative to src, text) of every header and source below a folder of src."""
    for folder, _, files in os.walk(src):
        for name in files:
            if name.endswith(('.h', '.cpp')):
                rel = os.path.relpath(os.path.join(folder, name), src)
                if os.sep in rel:
                    yield rel, open(os.path.join(folder, name), encoding='utf-8', errors='replace').read()


def defining_folders(src):
    """Each class src/ defines at namespace level, with the top folders that define one of that name."""
    found = {}
    for rel, text in source_files(src):
        for m in CLASS_DEFINITION.finditer(text):
            found.setdefault(m.group(1), set()).add(rel.split(os.sep)[0])
    return found


def declaration_problems(src, allowed):
    problems = []
    defined = defining_folders(src)
    for rel, text in source_files(src):
        own = rel.split(os.sep)[0]
        if own not in allowed:
            continue  # reported by the include check
        for m in FORWARD_DECLARATION.finditer(text):
            homes = defined.get(m.group(1), set())
            if own in homes:
                continue
            for home in sorted(homes):
                if home in allowed and home not in allowed[own]:
                    problems.append(f'{rel}: declares class {m.group(1)}, from folder {home}, but {own} may not use {home}')
    return problems


def folder_problems(src, allowed):
    problems = []
    for folder, _, files in os.walk(src):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            rel = os.path.relpath(os.path.join(folder, name), src)
            if os.sep not in rel:
                continue  # main.cpp: the program itself may use every folder
            own = rel.split(os.sep)[0]
            if own not in allowed:
                problems.append(f'{rel}: folder {own} is not in the table of allowed edges')
                continue
            text = open(os.path.join(folder, name), encoding='utf-8', errors='replace').read()
            for m in INCLUDE.finditer(text):
                path = included(rel, m.group(1))
                target = path.split('/')[0] if '/' in path else None
                if target is None or target == own:
                    continue
                if target not in allowed:
                    problems.append(f'{rel}: includes {m.group(1)}, from folder {target}, which is not in the table of allowed edges')
                elif target not in allowed[own]:
                    problems.append(f'{rel}: includes {m.group(1)}, but {own} may not use {target}')
    return problems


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
    table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'allowed_edges.txt')
    graph, problems = components(src)
    allowed = read_table(table)
    problems += folder_problems(src, allowed)
    problems += declaration_problems(src, allowed)
    for group in cycles(graph):
        problems.append('include circle: ' + ' <-> '.join(group))
    for p in problems:
        print(p)
    print(f'{len(graph)} components checked, {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
