#!/usr/bin/env python3
"""ansible-test sanity on the collection, offline, with Debian's packages.

ansible-test runs each sanity test in a virtual environment that it fills
with pinned packages from PyPI, which an offline machine cannot reach. Here
those environments see the system's packages instead (pylint, yamllint,
pycodestyle, voluptuous from Debian; see .ci/run), and the import test of
the modules gets an environment with the standard library alone, as
ansible-test means it to. The collection is copied into the folder layout
ansible-test needs (ansible_collections/prask/prask).

The tests that need what is not here are skipped, each for its reason
(ansible/README.md lists them).

Usage: sanity.py [ansible-test sanity options] (default: every test that can run)
Exit status: that of ansible-test.
"""

import os
import shutil
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Each sanity test that cannot run offline here, with the reason.
SKIPPED = {
    'pslint': 'needs PowerShell and PSScriptAnalyzer, which Debian does not package',
    'changelog': 'needs antsibull-changelog, which Debian does not package '
                 '(and the collection keeps no changelog fragments)',
}


def offline_environments(cache):
    """Makes ansible-test's sanity environments without pip: a test that
    would install its requirements sees the system's packages, the import
    test of modules only the standard library."""
    # pylint: disable=import-error,import-outside-toplevel
    import importlib
    from ansible_test._internal.commands import sanity
    import_test = importlib.import_module('ansible_test._internal.commands.sanity.import')
    from ansible_test._internal.python_requirements import collect_requirements
    from ansible_test._internal.host_configs import VirtualPythonConfig
    from ansible_test._internal.util_common import write_json_file, yamlcheck
    from ansible_test._internal.venv import create_virtual_environment

    def environment(args, python, name, coverage=False, minimize=False):
        wants_packages = bool(collect_requirements(
            python=python, controller=True, virtualenv=False, command=None, ansible=False,
            cryptography=False, coverage=coverage, minimize=False, sanity=name))
        path = os.path.join(cache, name, python.version)
        venv_python = VirtualPythonConfig(version=python.version, path=os.path.join(path, 'bin', 'python'))
        if not os.path.exists(venv_python.path):
            system = wants_packages and name != 'import.module'
            if not create_virtual_environment(args, python, path, system_site_packages=system):
                return None
            write_json_file(os.path.join(path, 'meta.yaml.json'), yamlcheck(venv_python))
        return venv_python

    sanity.create_sanity_virtualenv = environment
    import_test.create_sanity_virtualenv = environment


def ansible_test_python():
    """The Python that ansible-test runs with (its first line names it)."""
    program = shutil.which('ansible-test')
    if not program:
        sys.exit('ansible-test is not installed (Debian package ansible-core)')
    with open(program) as f:
        first = f.readline()
    return first[2:].strip().split()[0] if first.startswith('#!') else sys.executable


def main():
    python = ansible_test_python()
    if os.path.realpath(python) != os.path.realpath(sys.executable):
        # The sanity environments are made from the Python that has
        # ansible-test and the system's packages.
        os.execv(python, [python] + sys.argv)
    scratch = tempfile.mkdtemp(prefix='prask-sanity-')
    try:
        collection = os.path.join(scratch, 'ansible_collections', 'prask', 'prask')
        shutil.copytree(os.path.join(SOURCE, 'ansible'), collection,
                        ignore=shutil.ignore_patterns('__pycache__', '*.pyc'))
        os.chdir(collection)
        # ansible-test's own cache and results stay in the scratch folder.
        os.environ['HOME'] = scratch
        offline_environments(os.path.join(scratch, 'venv'))
        from ansible_test._internal import main as ansible_test  # pylint: disable=import-error
        options = sys.argv[1:]
        if not any(option.startswith('--python') for option in options):
            options += ['--python', '%d.%d' % sys.version_info[:2]]
        for test in sorted(SKIPPED):
            print('skipped %s: %s' % (test, SKIPPED[test]))
            options += ['--skip-test', test]
        sys.stdout.flush()
        ansible_test(['ansible-test', 'sanity', '--color', 'no'] + options)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
