#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: the prask developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: edit
short_description: Edit an INI file with prask commands
description:
  - Applies prask commands to an INI file on the managed host, the way
    C(prask file.ini file.cmd) does.
  - The commands are a CMD file on the managed host (I(cmd)), command lines
    given in the task (I(lines)), or the options of
    M(community.general.ini_file) (I(section), I(option), I(value), ...),
    which the module turns into command lines. Command lines given in the
    task are written to a file only the module's user can read, removed
    afterwards.
  - The module first previews the edit with C(prask --check --diff). When
    nothing would change it stops there, so a second run of the same task
    reports no change and touches no file. When the preview fails, nothing is
    changed and the task fails with prask's own messages.
  - In check mode only the preview runs. In diff mode the result holds
    prask's unified diff of the file, which C(patch -p1) applies in C(/).
  - Program Manager group files are edited with M(prask.prask.group).
version_added: 2.0.0
author: prask developers
extends_documentation_fragment:
  - prask.prask.prask
  - prask.prask.prask.verbosity
  - prask.prask.prask.keep_layout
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
      - The INI file on the managed host.
      - Relative names are taken from the module's current folder.
      - A symbolic link is followed; the file it points to is edited (and
        gets I(mode), I(owner), ...) and the link stays.
    type: path
    required: true
    aliases: [dest]
  cmd:
    description:
      - A CMD file on the managed host.
      - Exactly one of I(cmd), I(lines) and the ini_file form (I(section) and
        the options that go with it) is given.
    type: path
  lines:
    description:
      - The command lines of the CMD file, as they would stand in a CMD file
        (C(+[windows]Beep=no)); C(%NAME%) is expanded by prask on the managed
        host.
      - A list gives one line an item. A string is one line, or several
        lines split at its line ends; it is never split at commas, so
        C(+[windows]device=HP LaserJet 4,HPPCL5E,LPT1:) is one command.
    type: raw
  section:
    description:
      - The ini_file form; the section, without its brackets.
      - Sections and keys are compared without regard to case, as prask
        compares them.
      - Keys before the first section header cannot be edited (prask leaves
        them alone), so a section is always given.
    type: str
  option:
    description:
      - The ini_file form; the key. Without it, I(state=absent) deletes the
        whole section.
    type: str
    aliases: [key]
  value:
    description:
      - The ini_file form; the value of I(option), taken as it is (C(%) is not
        expanded). Blanks at its start or end cannot be written.
      - Mutually exclusive with I(values).
    type: str
  values:
    description:
      - The ini_file form; several values of I(option), one key line each
        (as C(device=) in C(SYSTEM.INI) needs).
    type: list
    elements: str
  state:
    description:
      - The ini_file form; C(present) writes I(option), C(absent) deletes it
        (or the section).
      - The prask commands used for each case are listed in the notes.
    type: str
    choices: [absent, present]
    default: present
  exclusive:
    description:
      - The ini_file form. With C(true), I(state=present) makes the key's
        lines hold exactly the values given and I(state=absent) deletes every
        line of the key. With C(false), I(state=present) adds the values
        missing and leaves the key's other lines, and I(state=absent) deletes
        only the lines with the values given.
    type: bool
    default: true
  allow_no_value:
    description:
      - The ini_file form. prask reads and writes key lines with C(=) only (a
        line without C(=) is left as it is), so only C(false) is accepted;
        C(true) fails the task.
    type: bool
    default: false
  create:
    description:
      - Create the INI file when it is missing (with prask's C(/n), from the
        commands that add keys). An existing file is edited as usual; it is
        never emptied.
      - Without it, a missing file fails the task with prask's message naming
        the file.
      - Unlike M(community.general.ini_file), C(false) is the default, and
        the folder of the file must exist.
    type: bool
    default: false
  backup:
    description:
      - Before the file changes, keep a copy of it under a name with the time
        (Ansible's own backup, as M(community.general.ini_file) makes it,
        C(WIN.INI.12345.2026-01-14@09:05:30~)), named in I(backup_file). A
        backup never replaces another file; prask's C(/b) (C(WIN.bak)) is
        not used.
    type: bool
    default: false
  chdir:
    description:
      - The folder prask runs in, where relative names in the CMD file
        (C(IFEXISTFILE NOTEPAD.OFF)) are looked for.
      - Defaults to the folder of I(path).
    type: path
notes:
  - The edit is atomic (the file holds its complete old or new content at any
    moment) and keeps the file's line ends, as prask does.
  - "The ini_file form becomes these prask commands (s: section, k: option,
    v: value): I(state=present) with one value C(+[s]k=v) (set in place,
    added at the end of the section when missing); with I(values) C(-[s]k)
    and C(*[s]k=v) for each value (the lines of the key with other values
    go, the missing values are added in the order given); with
    I(exclusive=false) only the C(*[s]k=v) lines. I(state=absent) C(-[s]k)
    (every line of the key), with I(exclusive=false) and values C(_[s]k=v)
    for each value, without I(option) C(-[s]) (the whole section)."
  - "Where the ini_file form differs from M(community.general.ini_file):
    sections and keys are compared without regard to case; new lines are
    written C(key=value) (no I(no_extra_spaces) option: no blanks are added);
    with I(exclusive) and one value, every line of the key gets the value
    (ini_file keeps the first and deletes the others); values are compared
    with regard to case; commented lines (C(;k=v)) are left as they are; a
    section is never added without a key, keys before the first header are
    not reached, and I(create) is C(false) unless given."
seealso:
  - module: prask.prask.group
  - module: prask.prask.get
  - module: prask.prask.icm
  - module: community.general.ini_file
'''

EXAMPLES = r'''
- name: Apply the shared settings of a CMD file on the host
  prask.prask.edit:
    path: /srv/win/WIN.INI
    cmd: /srv/win/SETUP.CMD
    backup: true

- name: Set two keys given in the task
  prask.prask.edit:
    path: /srv/win/WIN.INI
    lines:
      - "+[windows]Beep=no"
      - "+[Setup]ManagedBy=prask"

- name: A value with commas, given as a string (one command line)
  prask.prask.edit:
    path: /srv/win/WIN.INI
    lines: "+[windows]device=HP LaserJet 4,HPPCL5E,LPT1:"

- name: The same key set the ini_file way
  prask.prask.edit:
    path: /srv/win/WIN.INI
    section: windows
    option: device
    value: "HP LaserJet 4,HPPCL5E,LPT1:"
    mode: "0644"

- name: Two device lines in [386Enh], the other device lines go
  prask.prask.edit:
    path: /srv/win/SYSTEM.INI
    section: 386Enh
    option: device
    values:
      - "*vpd"
      - vnetware.386

- name: Remove a section
  prask.prask.edit:
    path: /srv/win/WIN.INI
    section: Old Game
    state: absent

- name: Make a new INI file from adding commands, when it is missing
  prask.prask.edit:
    path: /srv/win/NEW.INI
    create: true
    lines:
      - "+[prask]LastUser=%USER%"

- name: Apply the controller's SETUP.CMD, showing prask's progress
  prask.prask.edit:
    path: /srv/win/WIN.INI
    lines: "{{ lookup('ansible.builtin.file', 'SETUP.CMD') }}"
    verbosity: 5
'''

RETURN = r'''
changed:
  description: Whether the file or its attributes changed (in check mode, would change).
  returned: always
  type: bool
msg:
  description:
    - C(OK) when the content did not change; C(changed:) or C(would change:)
      and the file name otherwise.
    - On failure, prask's own messages, one a line.
  returned: always
  type: str
  sample: "changed: /srv/win/WIN.INI"
files:
  description: The files whose content changed (or would), as prask names them.
  returned: always
  type: list
  elements: str
  sample: [/srv/win/WIN.INI]
messages:
  description:
    - prask's messages at the chosen I(verbosity), one item a line (of the
      run that changed the file, else of the preview).
  returned: always
  type: list
  elements: str
  sample: ["Environment Variable not found :OFFICE"]
commands:
  description: The command lines given to prask, when they come from I(lines) or the ini_file form.
  returned: unless I(cmd) is given
  type: list
  elements: str
  sample: ["+[windows]device=HP LaserJet 4,HPPCL5E,LPT1:"]
path:
  description: The file, as an absolute name.
  returned: always
  type: str
  sample: /srv/win/WIN.INI
rc:
  description: prask's exit status.
  returned: on failure
  type: int
backup_file:
  description: The backup made just before the file changed.
  returned: when I(backup) is set and an existing file changed
  type: str
  sample: /srv/win/WIN.INI.12345.2026-01-14@09:05:30~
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
    Prask, argument_spec, as_argument, backups, command_lines, host_path, set_file_attributes,
    verbosity_argument)
from ansible_collections.prask.prask.plugins.module_utils import ini_form

COMMAND_SOURCES = ('cmd', 'lines')


def task_commands(module):
    """The command lines of `lines` or of the ini_file form; None for `cmd`."""
    p = module.params
    try:
        if p['lines'] is not None:
            return command_lines(p['lines'])
        if p['cmd'] is None:
            commands = ini_form.commands(p['section'], p['option'], p['value'], p['values'],
                                         p['state'], p['exclusive'], p['allow_no_value'])
            long_line = ini_form.too_long(commands)
            if long_line is not None:
                raise ValueError('the command line is longer than prask reads: %s' % long_line)
            return commands
    except (TypeError, ValueError) as e:
        module.fail_json(msg=str(e))
    return None


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(
            path=dict(type='path', required=True, aliases=['dest']),
            cmd=dict(type='path'),
            lines=dict(type='raw'),
            section=dict(type='str'),
            option=dict(type='str', aliases=['key']),
            value=dict(type='str'),
            values=dict(type='list', elements='str'),
            state=dict(type='str', default='present', choices=['absent', 'present']),
            exclusive=dict(type='bool', default=True),
            allow_no_value=dict(type='bool', default=False),
            create=dict(type='bool', default=False),
            backup=dict(type='bool', default=False),
            keep_layout=dict(type='bool', default=True),
            verbosity=verbosity_argument(),
            chdir=dict(type='path'),
        ),
        mutually_exclusive=[('cmd', 'lines'), ('value', 'values')] + [
            (source, option) for source in COMMAND_SOURCES for option in ini_form.OPTIONS],
        required_one_of=[('cmd', 'lines', 'section', 'option')],
        add_file_common_args=True,
        supports_check_mode=True,
    )
    p = module.params
    commands = task_commands(module)
    prask = Prask(module)
    path = host_path(p['path'])
    cmd = host_path(p['cmd']) if commands is None else prask.private_file(commands, '.CMD')
    cwd = host_path(p['chdir']) if p['chdir'] else os.path.dirname(path)

    switches = ['/n'] if p['create'] and not os.path.lexists(path) else []
    if p['keep_layout']:
        switches.append('--keep-layout')

    def before_change(files):
        if not p['backup']:
            return {}
        made = backups(module, None, [path])
        return dict(backup_file=made[path]) if path in made else {}

    result = prask.apply(switches + [as_argument(path), as_argument(cmd)], cwd, p['verbosity'],
                         before_change=before_change)
    result['path'] = path
    if commands is not None:
        result['commands'] = commands
    diffs = [result.pop('diff')] if 'diff' in result else []
    result['changed'] = set_file_attributes(module, path, result['changed'], diffs)
    if diffs:
        result['diff'] = diffs
    module.exit_json(**result)


if __name__ == '__main__':
    main()
