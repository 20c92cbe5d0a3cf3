#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: edit
short_description: Edit an INI file (or a group file) with a prask CMD file
description:
  - Applies a prask CMD file to an INI file on the managed host, the way
    C(prask file.ini file.cmd) does; with I(group) it edits a Program Manager
    group file (GRP) as C(prask /g) does.
  - The CMD file is either a file on the managed host (I(cmd)) or given in
    the task as a list of command lines (I(lines)), which the module writes
    to a file only its user can read and removes afterwards.
  - The module first previews the edit with C(prask --check --diff). When
    nothing would change it stops there, so a second run of the same task
    reports no change and touches no file, not even the backup. When the
    preview fails, nothing is changed and the task fails with prask's own
    messages.
  - In check mode only the preview runs. In diff mode the result holds
    prask's unified diff of the file (for a group file, of its GRI text).
version_added: 2.0.0
author: prask developers
extends_documentation_fragment:
  - prask.prask.prask
options:
  path:
    description:
      - The INI file (or, with I(group), the group file) on the managed host.
      - Relative names are taken from the module's current folder.
    type: path
    required: true
    aliases: [dest]
  cmd:
    description:
      - A CMD file on the managed host.
      - Exactly one of I(cmd) and I(lines) is given.
    type: path
  lines:
    description:
      - The command lines of the CMD file, one item a line, as they would
        stand in a CMD file (C(+[windows]Beep=no)); C(%NAME%) is expanded by
        prask on the managed host.
    type: list
    elements: str
  group:
    description:
      - I(path) is a Program Manager group file, edited as C(prask /g) does
        (decompiled, edited, compiled again).
    type: bool
    default: false
  backup:
    description:
      - Keep the old file under prask's backup name (C(/b)), C(WIN.INI) as
        C(WIN.bak), a group file C(MAIN.GRP) as C(MAIN.GRb) (that one only
        once; an existing C(MAIN.GRb) stays).
      - The backup is made only when the file changes.
    type: bool
    default: false
  create:
    description:
      - Create the INI file from the commands that add keys (C(/n)); an
        existing file is not read, and its old content is kept under the
        backup name. When that name is taken and I(backup) is not set, the
        file is not edited and the task fails. Without it a missing INI file
        fails the task.
    type: bool
    default: false
  verbosity:
    description:
      - prask's verbosity (C(/v0) to C(/v9)). At 3 prask reports errors and
        warnings, at 5 also its progress, at 9 a trace; they are returned in
        I(messages). Failure messages need at least 1.
    type: int
    default: 3
    choices: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]
  chdir:
    description:
      - The folder prask runs in, where relative names in the CMD file
        (C(IFEXISTFILE NOTEPAD.OFF)) are looked for.
      - Defaults to the folder of I(path).
    type: path
notes:
  - The edit is atomic (the file holds its complete old or new content at any
    moment) and keeps the file's line ends, as prask does.
  - prask's backup has a fixed name; the module makes it only when the file
    changes, so a task that runs again keeps the backup of the last change.
seealso:
  - module: prask.prask.get
  - module: prask.prask.icm
  - module: community.general.ini_file
'''

EXAMPLES = r'''
- name: Apply the shared settings to WIN.INI, keeping WIN.bak
  prask.prask.edit:
    path: /srv/win/WIN.INI
    cmd: /srv/cmd/SETUP.CMD
    backup: true

- name: Set two keys given in the task
  prask.prask.edit:
    path: /srv/win/WIN.INI
    lines:
      - "+[windows]Beep=no"
      - "+[Setup]ManagedBy=prask"

- name: Make a new INI file from adding commands
  prask.prask.edit:
    path: /srv/win/NEW.INI
    create: true
    lines:
      - "+[prask]LastUser=%USER%"

- name: Edit a Program Manager group file
  prask.prask.edit:
    path: /srv/win/MAIN.GRP
    group: true
    cmd: /srv/cmd/MAIN.CMD

- name: Apply the controller's SETUP.CMD, showing prask's progress
  prask.prask.edit:
    path: /srv/win/WIN.INI
    lines: "{{ lookup('ansible.builtin.file', 'SETUP.CMD').splitlines() }}"
    verbosity: 5
'''

RETURN = r'''
changed:
  description: Whether the file changed (in check mode, would change).
  returned: always
  type: bool
msg:
  description:
    - C(OK) when nothing changed; C(changed:) or C(would change:) and the
      file names otherwise.
    - On failure, prask's own messages, one a line.
  returned: always
  type: str
  sample: "changed: /srv/win/WIN.INI"
files:
  description: The files that changed (or would), as prask names them.
  returned: always
  type: list
  elements: str
  sample: [/srv/win/WIN.INI]
messages:
  description: prask's messages at the chosen I(verbosity), one item a line.
  returned: always
  type: list
  elements: str
  sample: ["Environment Variable not found :OFFICE"]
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
  description: prask's backup of the file.
  returned: when I(backup) is set and the file changed
  type: str
  sample: /srv/win/WIN.bak
diff:
  description: prask's unified diff, as C(prepared) text.
  returned: in diff mode, when the file changed (or would)
  type: dict
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.prask.prask.plugins.module_utils.prask import (
    Prask, argument_spec, as_argument, grp_backup_name, host_path, ini_backup_name, switch_arguments)


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(
            switches=True,
            path=dict(type='path', required=True, aliases=['dest']),
            cmd=dict(type='path'),
            lines=dict(type='list', elements='str'),
            group=dict(type='bool', default=False),
            chdir=dict(type='path'),
        ),
        mutually_exclusive=[('cmd', 'lines')],
        required_one_of=[('cmd', 'lines')],
        supports_check_mode=True,
    )
    p = module.params
    prask = Prask(module)
    path = host_path(p['path'])
    cmd = host_path(p['cmd']) if p['cmd'] else prask.private_file(p['lines'], '.CMD')
    cwd = host_path(p['chdir']) if p['chdir'] else os.path.dirname(path)

    arguments = switch_arguments(p, group=p['group']) + [as_argument(path), as_argument(cmd)]

    result = prask.apply(arguments, cwd)
    result['path'] = path
    if p['backup'] and result['changed'] and not module.check_mode:
        backup = grp_backup_name(path) if p['group'] else ini_backup_name(path)
        if backup and os.path.exists(backup):
            result['backup_file'] = backup
    module.exit_json(**result)


if __name__ == '__main__':
    main()
