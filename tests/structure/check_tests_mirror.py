#!/usr/bin/env python3
"""Fails when a test sits in a folder that src/ does not have: tests/ mirrors
src/, so the tests of a piece are found where the piece is. Besides the
mirrored folders, tests/ holds its own: support/ (fixtures), structure/,
packaging/, portable/ (the Windows flavour's list), data/; and a folder's
win/ holds the tests that run only on Windows."""
import os
import sys

OWN = {'support', 'structure', 'packaging', 'portable', 'data'}


def problems(src, tests):
    found = []
    for folder, dirs, files in os.walk(tests):
        dirs[:] = [d for d in dirs if d != 'node_modules']
        rel = os.path.relpath(folder, tests)
        parts = [] if rel == '.' else rel.split(os.sep)
        if parts and parts[0] in OWN:
            continue
        if not any(f.endswith('.cpp') for f in files):
            continue
        mirrored = [p for p in parts if p != 'win']
        if not mirrored:
            found.extend(f'{f}: a test outside every folder of src/' for f in files if f.endswith('.cpp'))
        elif not os.path.isdir(os.path.join(src, *mirrored)):
            found.append(f'{rel}: tests of src/{"/".join(mirrored)}, which does not exist')
    return found


def main():
    src, tests = sys.argv[1], sys.argv[2]
    found = problems(src, tests)
    for p in found:
        print(p)
    print(f'{len(found)} problems')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
