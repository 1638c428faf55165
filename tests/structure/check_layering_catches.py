#!/usr/bin/env python3
"""The structure check itself: on small trees that break each rule it fails,
and on one that keeps them it passes."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_layering.py')

# Each broken tree must fail with its own message: a crash of the checker
# (or a failure for another reason) is no catch.
CASES = [
    ('clean tree', {'platform/A.h': '#pragma once\n', 'platform/posix/A.cpp': '#include <unistd.h>\n#include "platform/A.h"\n',
                    'platform/win/A.cpp': '#include <windows.h>\n#include "platform/A.h"\n',
                    'tools/T.cpp': '#include "platform/A.h"\n', 'tools/U.cpp': '#include "T.h"\n#include "./T.h"\n'}, None),
    ('include circle', {'core/X.h': '#include "core/Y.h"\n', 'core/Y.h': '#include "core/X.h"\n'},
     'include circle: core/X <-> core/Y'),
    ('a tool window includes the main window', {'tools/kjj.cpp': '#include "mainwindow/Form1.h"\n',
                                                'mainwindow/Form1.h': '#pragma once\n'},
     'tools/kjj.cpp: includes mainwindow/Form1.h, but tools may not use mainwindow'),
    ('the same by a relative path', {'tools/kjj.cpp': '#include "../mainwindow/Form1.h"\n',
                                     'mainwindow/Form1.h': '#pragma once\n'},
     'tools/kjj.cpp: includes ../mainwindow/Form1.h, but tools may not use mainwindow'),
    ('the platform includes a layer above it', {'platform/MessageBox.cpp': '#include "core/AppTitle.h"\n',
                                                'core/AppTitle.h': '#pragma once\n'},
     'platform/MessageBox.cpp: includes core/AppTitle.h, but platform may not use core'),
    ('a folder missing from the table', {'extras/X.cpp': '#include "platform/A.h"\n'},
     'extras/X.cpp: folder extras is not in the table of allowed edges'),
    ('an include of a folder missing from the table', {'tools/T.cpp': '#include "extras/X.h"\n', 'extras/X.h': ''},
     'tools/T.cpp: includes extras/X.h, from folder extras, which is not in the table of allowed edges'),
    ('the session uses every window', {'app/ProgramSession.cpp': '#include "mainwindow/Form1.h"\n#include "tools/kjj.h"\n',
                                       'mainwindow/Form1.h': '#pragma once\n', 'tools/kjj.h': '#pragma once\n'}, None),
    ('POSIX header outside platform', {'tools/T.cpp': '#include <unistd.h>\n'}, 'tools/T.cpp: <unistd.h> belongs in src/platform'),
] + [(f'<{h}> outside platform', {'aids/T.cpp': f'#include <{h}>\n'}, f'aids/T.cpp: <{h}> belongs in src/platform')
     for h in ('dirent.h', 'malloc.h', 'pwd.h', 'pthread.h', 'netinet/in.h')] + [
    ('POSIX type in a platform header', {'platform/A.h': '#include <sys/types.h>\n'},
     'platform/A.h: <sys/types.h> in a header of the platform layer'),
    ('Windows header in a platform header', {'platform/A.h': '#include <windows.h>\n'},
     'platform/A.h: <windows.h> in a header of the platform layer'),
    ('POSIX type in a header of a platform subfolder', {'platform/keys/A.h': '#include <unistd.h>\n'},
     'platform/keys/A.h: <unistd.h> in a header of the platform layer'),
    ('the platform includes the web layer', {'platform/sound/S.cpp': '#include "web/WebBrowser.h"\n', 'web/WebBrowser.h': ''},
     'platform/sound/S.cpp: includes web/WebBrowser.h, but platform may not use web'),
    ('the formats include the core', {'formats/Profile.cpp': '#include "core/SettingsStore.h"\n', 'core/SettingsStore.h': ''},
     'formats/Profile.cpp: includes core/SettingsStore.h, but formats may not use core'),
    ('the web layer includes a window', {'web/flash/F.cpp': '#include "mainwindow/Form1.h"\n', 'mainwindow/Form1.h': ''},
     'web/flash/F.cpp: includes mainwindow/Form1.h, but web may not use mainwindow'),
    ('the core includes the web layer', {'core/S.cpp': '#include "web/BrowserProfile.h"\n', 'web/BrowserProfile.h': ''},
     'core/S.cpp: includes web/BrowserProfile.h, but core may not use web'),
    ('the core declares a window class', {'core/Session.h': '#pragma once\nclass Form1;\nclass QMenu;\n',
                                          'mainwindow/Form1.h': '#pragma once\nclass Form1 : public QMainWindow {\n};\n'},
     'core/Session.h: declares class Form1, from folder mainwindow, but core may not use mainwindow'),
    ('the core declares a web class', {'core/S.h': 'struct BrowserProfile;\n', 'web/BrowserProfile.h': 'class BrowserProfile final {\n};\n'},
     'core/S.h: declares class BrowserProfile, from folder web, but core may not use web'),
    ('a window declares a class of a layer below', {'mainwindow/Form1.h': 'class WebBrowser;\n',
                                                    'web/WebBrowser.h': 'class WebBrowser : public QWidget {\n};\n'}, None),
    ('Windows header in the POSIX source', {'platform/posix/A.cpp': '#include <windows.h>\n'},
     'platform/posix/A.cpp: <windows.h> belongs in src/platform/win'),
]

failures = 0
for name, files, message in CASES:
    with tempfile.TemporaryDirectory() as src:
        for rel, text in files.items():
            os.makedirs(os.path.join(src, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(src, rel), 'w') as f:
                f.write(text)
        run = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
        expected = 0 if message is None else 1
        lines = run.stdout.splitlines()
        said = message is None or any(line.startswith(message) for line in lines)
        if run.returncode != expected or not said or run.stderr:
            failures += 1
            print(f'FAIL {name}: exit {run.returncode} (expected {expected}), said {lines}, stderr {run.stderr!r}')
        else:
            print(f'ok   {name}')

# The mirror of src/ in tests/: (name, files under a root holding src/ and tests/, first line said or None).
MIRROR = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check_tests_mirror.py')
MIRROR_CASES = [
    ('tests mirror src', {'src/web/flash/F.cpp': '', 'tests/web/flash/FTest.cpp': '', 'tests/web/flash/movies/M.hx': '',
                          'tests/formats/win/LiveTest.cpp': '', 'src/formats/P.cpp': '', 'tests/support/S.cpp': ''}, None),
    ('a test folder src does not have', {'src/web/W.cpp': '', 'tests/web/flash/FTest.cpp': ''},
     'web/flash: tests of src/web/flash, which does not exist'),
    ('a test at the top of tests', {'tests/LooseTest.cpp': ''}, 'LooseTest.cpp: a test outside every folder of src/'),
]
for name, files, message in MIRROR_CASES:
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'src'))
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w') as f:
                f.write(text)
        run = subprocess.run([sys.executable, MIRROR, os.path.join(root, 'src'), os.path.join(root, 'tests')],
                             capture_output=True, text=True)
        lines = run.stdout.splitlines()
        said = message is None or any(line.startswith(message) for line in lines)
        if run.returncode != (0 if message is None else 1) or not said or run.stderr:
            failures += 1
            print(f'FAIL {name}: exit {run.returncode}, said {lines}, stderr {run.stderr!r}')
        else:
            print(f'ok   {name}')
sys.exit(1 if failures else 0)
