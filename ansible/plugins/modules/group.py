#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: the prask developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: group
short_description: Edit, decompile or compile a Program Manager group file with prask
description:
  - Works on a Program Manager group file (GRP) on the managed host in one of
    three ways, as prask does.
  - With I(cmd) or I(lines), edits it with prask commands (C(prask /g
    file.grp file.cmd)); the group file is decompiled into GRI text, the
    commands edit that text as they edit an INI file, and the result is
    compiled back. Command lines given in the task are written to a file only
    the module's user can read, removed afterwards.
  - With I(decompile_to), writes its GRI text to that file (C(prask /d)).
  - With I(compile_from), makes it from that GRI text (C(prask /c)).
  - Every change is previewed with C(prask --check --diff) first, so a task
    whose file is already as wanted reports no change and touches nothing. In
    check mode only the preview runs. In diff mode the result holds prask's
    unified diff (for a group file, of its GRI text).
version_added: 2.0.0
author: prask developers
extends_documentation_fragment:
  - prask.prask.prask
  - prask.prask.prask.verbosity
  - ansible.builtin.files
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
  platform:
    platforms: posix
options:
  path:
    description:
      - The group file on the managed host.
      - Relative names are taken from the module's current folder.
    type: path
    required: true
    aliases: [dest]
  cmd:
    description:
      - Edit the group file with this CMD file on the managed host.
      - Exactly one of I(cmd), I(lines), I(decompile_to) and I(compile_from)
        is given.
    type: path
  lines:
    description:
      - Edit the group file with these command lines (C(+[Notepad]Path=C:\WORK)).
      - A list gives one line an item; a string is one line, or several lines
        split at its line ends (never at commas).
    type: raw
  decompile_to:
    description:
      - Write the GRI text of the group file to this file. A GRI file that
        differs from the new text only in its C(; Decompiled at) line is left
        as it is.
    type: path
  compile_from:
    description:
      - Make the group file from the GRI text of this file. An existing file
        that is not a group file is replaced only with I(overwrite).
    type: path
  overwrite:
    description:
      - prask's C(/o); I(compile_from) may replace a file that is not a group
        file, I(decompile_to) one that is not GRI text.
    type: bool
    default: false
  sections_by_command:
    description:
      - prask's C(/s); the sections of the GRI text are named by each item's
        command line instead of its title (the title is the key
        C(IconTitle)). Text decompiled so must be compiled so.
    type: bool
    default: false
  backup:
    description:
      - Before the file that the task writes changes (the group file, or the
        GRI file of I(decompile_to)), keep a copy of it under a name with the
        time (Ansible's own backup, C(MAIN.GRP.12345.2026-01-14@09:05:30~)),
        named in I(backup_file).
      - prask's C(/b) is not used. It keeps C(MAIN.GRb) only when no such file
        exists, so it would keep the state before the first change, not
        before this one; the module's backup is made for every change and
        never replaces another file.
    type: bool
    default: false
  chdir:
    description:
      - The folder prask runs in, where relative names in the CMD file are
        looked for. Defaults to the folder of I(path).
    type: path
notes:
  - The group edit makes its temporary GRI file in the folder named by
    C(TEMP) or C(TMP), else in Ansible's private folder on the host.
  - I(mode), I(owner), I(group) and the other file options are given to the
    file the task writes.
seealso:
  - module: prask.prask.edit
  - module: prask.prask.icm
'''

EXAMPLES = r'''
- name: Edit a group file with a CMD file on the host
  prask.prask.group:
    path: /srv/win/MAIN.GRP
    cmd: /srv/win/MAIN.CMD
    backup: true

- name: Give Notepad another folder
  prask.prask.group:
    path: /srv/win/MAIN.GRP
    lines:
      - "+[Notepad]Path=C:\\WORK"

- name: The GRI text of the group file, for review
  prask.prask.group:
    path: /srv/win/MAIN.GRP
    decompile_to: /srv/win/MAIN.TXT
    mode: "0644"

- name: Make a group file from GRI text
  prask.prask.group:
    path: /srv/win/TOOLS.GRP
    compile_from: /srv/win/MAIN.TXT
'''

RETURN = r'''
changed:
  description: Whether the file written or its attributes changed (in check mode, would change).
  returned: always
  type: bool
msg:
  description:
    - C(OK) when nothing changed; C(changed:) or C(would change:) and the
      file name otherwise.
    - On failure, prask's own messages, one a line.
  returned: always
  type: str
  sample: "changed: /srv/win/MAIN.GRP"
files:
  description: The files whose content changed (or would), as prask names them.
  returned: always
  type: list
  elements: str
  sample: [/srv/win/MAIN.GRP]
messages:
  description: prask's messages at the chosen I(verbosity), one item a line.
  returned: always
  type: list
  elements: str
commands:
  description: The command lines of I(lines), as given to prask.
  returned: when I(lines) is given
  type: list
  elements: str
path:
  description: The file the task writes (the group file, or the GRI file of I(decompile_to)), as an absolute name.
  returned: always
  type: str
  sample: /srv/win/MAIN.GRP
rc:
  description: prask's exit status.
  returned: on failure
  type: int
backup_file:
  description: The backup made just before the file changed.
  returned: when I(backup) is set and an existing file changed
  type: str
  sample: /srv/win/MAIN.GRP.12345.2026-01-14@09:05:30~
diff:
  description:
    - In diff mode, prask's unified diff (as C(prepared) text), and the
      attributes that changed (as C(before) and C(after)).
  returned: in diff mode, when the file changed (or would)
  type: list
  elements: dict
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.prask.prask.plugins.module_utils.prask import (
    Prask, argument_spec, as_argument, backups, command_lines, host_path, only_date_changed,
    set_file_attributes, verbosity_argument)

WAYS = ('cmd', 'lines', 'decompile_to', 'compile_from')


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(
            path=dict(type='path', required=True, aliases=['dest']),
            cmd=dict(type='path'),
            lines=dict(type='raw'),
            decompile_to=dict(type='path'),
            compile_from=dict(type='path'),
            overwrite=dict(type='bool', default=False),
            sections_by_command=dict(type='bool', default=False),
            backup=dict(type='bool', default=False),
            verbosity=verbosity_argument(),
            chdir=dict(type='path'),
        ),
        mutually_exclusive=[WAYS],
        required_one_of=[WAYS],
        add_file_common_args=True,
        supports_check_mode=True,
    )
    p = module.params
    commands = None
    if p['lines'] is not None:
        try:
            commands = command_lines(p['lines'])
        except TypeError as e:
            module.fail_json(msg=str(e))
    prask = Prask(module)
    path = host_path(p['path'])
    cwd = host_path(p['chdir']) if p['chdir'] else os.path.dirname(path)

    switches = []
    if p['overwrite']:
        switches.append('/o')
    if p['sections_by_command']:
        switches.append('/s')
    unchanged = None
    if p['decompile_to']:
        written = host_path(p['decompile_to'])
        arguments = switches + ['/d', as_argument(path), as_argument(written)]
        unchanged = only_date_changed
    elif p['compile_from']:
        written = path
        arguments = switches + ['/c', as_argument(path), as_argument(host_path(p['compile_from']))]
    else:
        written = path
        cmd = host_path(p['cmd']) if commands is None else prask.private_file(commands, '.CMD')
        arguments = switches + ['/g', as_argument(path), as_argument(cmd)]

    def before_change(files):
        if not p['backup']:
            return {}
        made = backups(module, None, [written])
        return dict(backup_file=made[written]) if written in made else {}

    result = prask.apply(arguments, cwd, p['verbosity'], before_change=before_change,
                         unchanged=unchanged)
    result['path'] = written
    if commands is not None:
        result['commands'] = commands
    diffs = [result.pop('diff')] if 'diff' in result else []
    result['changed'] = set_file_attributes(module, written, result['changed'], diffs)
    if diffs:
        result['diff'] = diffs
    module.exit_json(**result)


if __name__ == '__main__':
    main()
