#!/usr/bin/env python3
"""The structure check itself: on small trees that break each rule it fails,
and on one that keeps them it passes."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layering.py')

CASES = [
    ('clean tree', {'platform/A.h': '#pragma once\n', 'platform/posix/A.cpp': '#include <unistd.h>\n#include "platform/A.h"\n',
                    'platform/win/A.cpp': '#include <windows.h>\n#include "platform/A.h"\n',
                    'tools/T.cpp': '#include "platform/A.h"\n'}, 0),
    ('include circle', {'core/X.h': '#include "core/Y.h"\n', 'core/Y.h': '#include "core/X.h"\n'}, 1),
    ('a tool window includes the main window', {'tools/kjj.cpp': '#include "mainwindow/Form1.h"\n',
                                                'mainwindow/Form1.h': '#pragma once\n'}, 1),
    ('the platform includes a layer above it', {'platform/MessageBox.cpp': '#include "core/AppTitle.h"\n',
                                                'core/AppTitle.h': '#pragma once\n'}, 1),
    ('a folder missing from the table', {'extras/X.cpp': '#include "platform/A.h"\n'}, 1),
    ('the session uses every window', {'app/ProgramSession.cpp': '#include "mainwindow/Form1.h"\n#include "tools/kjj.h"\n',
                                       'mainwindow/Form1.h': '#pragma once\n', 'tools/kjj.h': '#pragma once\n'}, 0),
    ('POSIX header outside platform', {'tools/T.cpp': '#include <unistd.h>\n'}, 1),
    ('POSIX type in a platform header', {'platform/A.h': '#include <sys/types.h>\n'}, 1),
    ('Windows header in a platform header', {'platform/A.h': '#include <windows.h>\n'}, 1),
    ('Windows header in the POSIX source', {'platform/posix/A.cpp': '#include <windows.h>\n'}, 1),
]

failures = 0
for name, files, expected in CASES:
    with tempfile.TemporaryDirectory() as src:
        for rel, text in files.items():
            os.makedirs(os.path.join(src, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(src, rel), 'w') as f:
                f.write(text)
        got = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True).returncode
        if got != expected:
            failures += 1
            print(f'FAIL {name}: exit {got}, expected {expected}')
        else:
            print(f'ok   {name}')
sys.exit(1 if failures else 0)
