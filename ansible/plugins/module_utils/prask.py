# -*- coding: utf-8 -*-
# Runs prask for the modules of this collection and reads what it prints.
#
# Every change goes through a preview first: prask runs with --check --diff,
# which writes nothing and ends with 5 when some file would change. Only then
# does the real run happen (with --diff, so the result shows what was done).
# A task whose files are already as the commands want them therefore touches
# nothing at all, not even a backup, and a run that would fail changes nothing.
#
# The parser below imports nothing from Ansible, so it can be tested alone.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os
import re
import tempfile

WOULD_CHANGE = b'would change: '
HUNK = re.compile(br'^@@ -\d+(?:,(\d+))? \+\d+(?:,(\d+))? @@')

STATUS_OK = 0
STATUS_WOULD_CHANGE = 5


def _text(data):
    return data.decode('utf-8', 'replace')


def _hunk_ends(lines, i):
    """Returns the index after the hunk whose header is lines[i], or None when
    lines[i] is no hunk header. A missing count in the header means 1."""
    match = HUNK.match(lines[i])
    if not match:
        return None
    old = 1 if match.group(1) is None else int(match.group(1))
    new = 1 if match.group(2) is None else int(match.group(2))
    i += 1
    while i < len(lines) and (old > 0 or new > 0):
        mark = lines[i][:1]
        if mark == b' ':
            old -= 1
            new -= 1
        elif mark == b'-':
            old -= 1
        elif mark == b'+':
            new -= 1
        elif mark != b'\\':
            break
        i += 1
    # "\ No newline at end of file" follows the line it speaks of.
    while i < len(lines) and lines[i][:1] == b'\\':
        i += 1
    return i


def parse_output(stdout):
    """Splits prask's standard output of a --diff run into its parts.

    Returns (files, diff, other): the names of the "would change: " lines
    and of the diff headers, in order and each once; the unified diffs as
    one text, bytes as prask wrote them (CR kept); and every other line
    (the group converters' messages), as a list of texts. A diff is known by
    its two header lines and the line counts of its hunks, so text printed
    between two diffs never counts as part of one.
    """
    lines = stdout.split(b'\n')
    if lines and lines[-1] == b'':
        lines.pop()
    files, diff, other = [], [], []

    def name_seen(name):
        if name not in files:
            files.append(name)

    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(WOULD_CHANGE):
            name_seen(_text(line[len(WOULD_CHANGE):]))
            i += 1
            continue
        if (line.startswith(b'--- ') and i + 2 < len(lines)
                and lines[i + 1].startswith(b'+++ b/')
                and HUNK.match(lines[i + 2])):
            name_seen(_text(lines[i + 1][len(b'+++ b/'):]))
            end = i + 2
            while end < len(lines):
                after = _hunk_ends(lines, end)
                if after is None:
                    break
                end = after
            diff.extend(lines[i:end])
            i = end
            continue
        other.append(_text(line))
        i += 1
    diff_text = _text(b'\n'.join(diff) + b'\n') if diff else ''
    return files, diff_text, other


def message_lines(stderr, other):
    """prask's messages (standard error, then the converters' texts)."""
    lines = [_text(line) for line in stderr.split(b'\n')]
    return [line for line in lines if line.strip()] + [line for line in other if line.strip()]


def as_argument(path):
    """Makes sure prask reads `path` as a file name, never as an option: a
    name that begins with "-" or is "/" and one other part would be one."""
    if path.startswith('-'):
        return './' + path
    if path.startswith('/') and '/' not in path[1:]:
        return '/.' + path
    return path


def host_path(path):
    """`path` on the managed host as an absolute name (~ expanded)."""
    return os.path.abspath(os.path.expanduser(path))


def ini_backup_name(path):
    """The name under which an INI edit with /b keeps the old file: the file
    name up to its last dot, then ".bak"."""
    cut = max(path.rfind('/'), path.rfind('\\')) + 1
    folder, name = path[:cut], path[cut:]
    dot = name.rfind('.')
    if dot >= 0:
        name = name[:dot]
    return folder + name + '.bak'


def grp_backup_name(path):
    """The backup of a group file: its name with the last letter made "b"."""
    return path[:-1] + 'b' if path and not path.endswith('b') else None


def argument_spec(switches=False, **options):
    """A module's argument_spec: `options`, the prask program (`binary`) that
    every module has and, with `switches`, the options that become prask's
    switches (see switch_arguments)."""
    arguments = dict(options, binary=dict(type='str', default='prask'))
    if switches:
        arguments.update(
            backup=dict(type='bool', default=False),
            create=dict(type='bool', default=False),
            verbosity=dict(type='int', default=3, choices=list(range(10))),
        )
    return arguments


def switch_arguments(params, group=False):
    """prask's switches for the module parameters verbosity, backup and
    create, and /g for a group edit."""
    arguments = ['/v%d' % params['verbosity']]
    if group:
        arguments.append('/g')
    if params['backup']:
        arguments.append('/b')
    if params['create']:
        arguments.append('/n')
    return arguments


class Prask(object):
    """One module's use of prask on the managed host."""

    def __init__(self, module):
        self.module = module
        binary = module.params['binary']
        if '/' in binary:
            self.binary = host_path(binary)
            if not os.access(self.binary, os.X_OK):
                module.fail_json(msg='prask binary not found or not executable: %s' % self.binary)
        else:
            self.binary = module.get_bin_path(binary, required=True)
        self.private_files = []
        # A prask without long options would take --check for a wrong option
        # and edit the file for real; its --help (none) touches nothing.
        status, usage, _ = module.run_command([self.binary, '--help'], encoding=None)
        for option in (b'--check', b'--diff', b'--get'):
            if status != 0 or option not in usage:
                module.fail_json(msg='%s does not know %s; the prask.prask modules need a prask '
                                 'with --check, --diff and --get' % (self.binary, option.decode()))

    def private_file(self, lines, suffix):
        """Writes `lines` (one command line each) to a file only this user may
        read, which is removed when the module ends; returns its name."""
        fd, name = tempfile.mkstemp(prefix='prask-', suffix=suffix, dir=self.module.tmpdir)
        self.private_files.append(name)
        with os.fdopen(fd, 'wb') as f:
            f.write(''.join(line + '\n' for line in lines).encode('utf-8'))
        return name

    def remove_private_files(self):
        for name in self.private_files:
            try:
                os.unlink(name)
            except OSError:
                pass
        self.private_files = []

    def run(self, arguments, cwd):
        """Runs prask with `arguments` (after /!, which hides the banner) in
        `cwd`; returns (status, stdout bytes, stderr bytes)."""
        env = {}
        # A group edit makes its temporary file in TEMP or TMP, else in the
        # current folder; Ansible's own private folder is the right place.
        if not os.environ.get('TEMP') and not os.environ.get('TMP'):
            env['TEMP'] = self.module.tmpdir
        return self.module.run_command([self.binary, '/!'] + arguments, cwd=cwd,
                                       environ_update=env, encoding=None,
                                       expand_user_and_vars=False)

    def fail(self, status, stdout, stderr, **result):
        files, diff, other = parse_output(stdout)
        messages = message_lines(stderr, other)
        self.remove_private_files()
        self.module.fail_json(msg='\n'.join(messages) or 'prask ended with exit status %d' % status,
                              rc=status, messages=messages, **result)

    def apply(self, arguments, cwd):
        """Previews `arguments`, then (unless in check mode) runs them when a
        file would change. Returns the module's result; fails the module with
        prask's messages when prask ends with a failure status."""
        check = self.module.check_mode
        status, stdout, stderr = self.run(['--check', '--diff'] + arguments, cwd)
        if status not in (STATUS_OK, STATUS_WOULD_CHANGE):
            self.fail(status, stdout, stderr, changed=False)
        if status == STATUS_WOULD_CHANGE and not check:
            status, stdout, stderr = self.run(['--diff'] + arguments, cwd)
            if status != STATUS_OK:
                files, diff, other = parse_output(stdout)
                self.fail(status, stdout, stderr, changed=bool(files), files=files)
        files, diff, other = parse_output(stdout)
        # No "rc" here: Ansible takes a non-zero one (5 of a preview) for a failure.
        result = dict(changed=bool(files), files=files,
                      messages=message_lines(stderr, other),
                      msg=('%s: %s' % ('would change' if check else 'changed', ', '.join(files))
                           if files else 'OK'))
        if self.module._diff and diff:
            result['diff'] = dict(prepared=diff)
        self.remove_private_files()
        return result
