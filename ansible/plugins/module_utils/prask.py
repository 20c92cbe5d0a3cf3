# -*- coding: utf-8 -*-
# Copyright: the prask developers
# Runs prask for the modules of this collection and reads what it prints.
#
# Every change goes through a preview first: prask runs with --check --diff,
# which writes nothing and ends with 5 when some file would change. Only then
# does the real run happen (with --diff, so the result shows what was done).
# A task whose files are already as the commands want them therefore touches
# nothing at all, and a run that would fail changes nothing.
#
# The preview runs at verbosity 3, where every message prask prints is an
# error or a warning (progress starts at 5): its messages become the task's
# warnings.
#
# The functions above the class import nothing from Ansible, so they can be
# tested alone.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os
import re
import tempfile

WOULD_CHANGE = b'would change: '
HUNK = re.compile(br'^@@ -\d+(?:,(\d+))? \+\d+(?:,(\d+))? @@')

STATUS_OK = 0
STATUS_WOULD_CHANGE = 5

# The verbosity of the preview: errors and warnings, no progress.
WARNING_VERBOSITY = 3

# What a prask without a long option says of it: old ones take the argument
# for the option letter "-", newer ones refuse it.
OLD_UNKNOWN_OPTION = 'Invalid Option <-> found'
UNKNOWN_OPTION = 'Unknown option <--'
UNKNOWN_OPTION_HINT = ('%s does not know an option the module gives it (%s); '
                       'install a newer prask, or set keep_layout: false')

LINE_ENDS = re.compile(r'\r\n|\r|\n')

# The line of GRI text that names the time it was decompiled.
DECOMPILED_AT = '; Decompiled at '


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
    and of the diff headers, in order and each once (as the "would change: "
    line gives it); the unified diffs as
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
        # A diff header leaves out the "/" of an absolute name that its
        # "would change: " line gives.
        if not any(same_file_name(name, seen) for seen in files):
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


def changed_lines(diff):
    """The lines a unified diff takes away and adds, without their marks
    (the header lines not counted)."""
    lines = diff.split('\n')
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith('--- ') and i + 1 < len(lines) and lines[i + 1].startswith('+++ '):
            i += 2
            continue
        if line[:1] in ('-', '+'):
            found.append(line[1:])
        i += 1
    return found


def only_date_changed(diff):
    """Whether a diff of GRI text changes nothing but the decompiler's date
    line (which differs on every run); a new file counts as a change."""
    if not diff or '\n--- /dev/null\n' in '\n' + diff:
        return False
    return all(line.startswith(DECOMPILED_AT) for line in changed_lines(diff))


def printed_lines(stdout):
    """The lines --get printed, each without its LF (a value's own CR stays)."""
    text = _text(stdout)
    if text.endswith('\n'):
        text = text[:-1]
    return text.split('\n') if text else []


def section_options(lines):
    """(options, items) of the `key=value` lines --get prints for a section:
    the first value of each key (keys compared without case, spelled as
    first written) and every line as {option, value}."""
    options, items, seen = {}, [], set()
    for line in lines:
        key, value = line.split('=', 1) if '=' in line else (line, '')
        items.append(dict(option=key, value=value))
        if key.lower() not in seen:
            seen.add(key.lower())
            options[key] = value
    return options, items


def section_names(lines):
    """The names of the `[name]` lines --get prints for a file."""
    return [line[1:-1] if line.startswith('[') and line.endswith(']') else line for line in lines]


def message_lines(stderr, other):
    """prask's messages (standard error, then the converters' texts)."""
    lines = [_text(line) for line in stderr.split(b'\n')]
    return [line for line in lines if line.strip()] + [line for line in other if line.strip()]


def unknown_option_said(messages):
    """Whether prask said that it does not know one of its long options."""
    return any(line == OLD_UNKNOWN_OPTION or line.startswith(UNKNOWN_OPTION) for line in messages)


def command_lines(lines):
    """The command lines of the option `lines`: a string is one line, or
    several split at their line ends (never at commas); a list gives one
    line an item, an item with line ends being split too. Raises TypeError
    for an item that is no text (a dict, a list)."""
    if lines is None:
        return []
    if isinstance(lines, (list, tuple)):
        items = lines
    else:
        items = [lines]
    result = []
    for item in items:
        if isinstance(item, bool) or not isinstance(item, (str, int, float)):
            raise TypeError('lines: each item is one command line (a string), not %r' % (item,))
        text = str(item)
        result.extend(LINE_ENDS.split(text[:-1] if text.endswith('\n') else text))
    return result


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


def same_file_name(shown, given):
    """Whether a name in a diff header (`shown`) stands for the name prask was
    given: diff headers leave out the "/" that begins an absolute name."""
    return shown == given or (given.startswith('/') and shown == given[1:])


def argument_spec(**options):
    """A module's argument_spec: `options` and the prask program (`binary`)
    that every module has."""
    return dict(options, binary=dict(type='str', default='prask'))


def verbosity_argument():
    """The option `verbosity`: prask's /v for the messages returned."""
    return dict(type='int', default=WARNING_VERBOSITY, choices=list(range(10)))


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
        status, usage = module.run_command([self.binary, '--help'], encoding=None)[:2]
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

    def fail(self, msg, status, messages, **result):
        self.remove_private_files()
        self.module.fail_json(msg=msg or '\n'.join(messages) or 'prask ended with exit status %d' % status,
                              rc=status, messages=messages, **result)

    def fail_on_unknown_option(self, status, messages):
        if unknown_option_said(messages):
            self.fail(UNKNOWN_OPTION_HINT % (self.binary, '; '.join(messages)), status, messages,
                      changed=False)

    def apply(self, arguments, cwd, verbosity, before_change=None, unchanged=None):
        """Previews `arguments`, then (unless in check mode) runs them when a
        file would change.

        `before_change(files)`, called with the names of the files that will
        change just before the real run, returns more keys of the result
        (the backups). `unchanged(diff)` may say that a previewed change does
        not count (the real run is then skipped). Returns the module's
        result; fails the module with prask's messages when prask ends with a
        failure status. The preview's messages are passed on as warnings.
        """
        check = self.module.check_mode
        preview = ['--check', '--diff'] + arguments
        status, stdout, stderr = self.run(['/v%d' % WARNING_VERBOSITY] + preview, cwd)
        files, diff, other = parse_output(stdout)
        warnings = message_lines(stderr, other)
        self.fail_on_unknown_option(status, warnings)
        if status not in (STATUS_OK, STATUS_WOULD_CHANGE):
            self.fail(None, status, warnings, changed=False)
        if status == STATUS_WOULD_CHANGE and unchanged is not None and unchanged(diff):
            status, files, diff = STATUS_OK, [], ''
        for warning in warnings:
            self.module.warn(warning)
        messages = warnings
        result = {}
        if status == STATUS_WOULD_CHANGE and not check:
            if before_change is not None:
                result.update(before_change(files))
            status, stdout, stderr = self.run(['/v%d' % verbosity, '--diff'] + arguments, cwd)
            shown, diff, other = parse_output(stdout)
            messages = message_lines(stderr, other)
            if status != STATUS_OK:
                done = [name for name in files if any(same_file_name(s, name) for s in shown)]
                result.update(changed=bool(done), files=done)
                self.fail(None, status, messages, **result)
        elif verbosity != WARNING_VERBOSITY:
            # The messages at the verbosity asked for, of the same preview.
            stdout, stderr = self.run(['/v%d' % verbosity] + preview, cwd)[1:]
            messages = message_lines(stderr, parse_output(stdout)[2])
        # No "rc" here: Ansible takes a non-zero one (5 of a preview) for a failure.
        result.update(changed=bool(files), files=files, messages=messages,
                      msg=('%s: %s' % ('would change' if check else 'changed', ', '.join(files))
                           if files else 'OK'))
        if self.module._diff and diff:
            result['diff'] = dict(prepared=diff)
        self.remove_private_files()
        return result


def backups(module, folder, files):
    """Ansible's own backup (the name, the process and the time) of each of
    `files` (relative names taken from `folder`) that exists; returns
    {name: backup file}."""
    made = {}
    for name in files:
        path = os.path.join(folder, name) if folder else name
        if os.path.isfile(path):
            made[name] = module.backup_local(path)
    return made


def set_file_attributes(module, path, changed, diffs):
    """Gives `path` the mode, owner, group, SELinux context and attributes of
    the task (add_file_common_args), in check mode only saying whether it
    would. A file that does not exist yet (check mode, create) has none to
    compare. Returns whether something changed; a diff of the attributes is
    added to `diffs` in diff mode."""
    if not os.path.exists(path):
        return changed
    file_args = module.load_file_common_arguments(module.params, path=os.path.realpath(path))
    diff = dict(before={}, after={}) if module._diff else None
    changed = module.set_fs_attributes_if_different(file_args, changed, diff=diff)
    if diff and (diff['before'] or diff['after']):
        diff['before_header'] = diff['after_header'] = path
        diffs.append(diff)
    return changed
