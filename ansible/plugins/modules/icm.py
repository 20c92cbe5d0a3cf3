#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: the prask developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: icm
short_description: Run a prask ICM batch
description:
  - Runs an ICM batch (a file of prask command lines, C(prask /c file.icm))
    on the managed host. The batch is either a file on the managed host
    (I(path)) or given in the task (I(lines)), which the module writes to a
    file only its user can read and removes afterwards.
  - The module first previews the whole batch with C(prask --check --diff),
    in which later lines see what earlier ones would have written. When no
    file would change it stops there, so a second run of the same task
    reports no change and touches no file. When the preview fails (a line
    that would fail, a file that cannot be read), nothing is changed and the
    task fails with prask's own messages.
  - In check mode only the preview runs. In diff mode the result holds
    prask's unified diff of every file the batch changes.
version_added: 2.0.0
author: prask developers
extends_documentation_fragment:
  - prask.prask.prask
  - prask.prask.prask.verbosity
  - prask.prask.prask.keep_layout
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
      - The ICM file on the managed host.
      - Exactly one of I(path) and I(lines) is given.
    type: path
  lines:
    description:
      - The lines of the ICM batch (C(/n NEW.INI USER.CMD),
        C(IF MEMBER OF ADMINS), ...).
      - A list gives one line an item; a string is one line, or several lines
        split at its line ends (never at commas).
      - Needs I(chdir).
    type: raw
  chdir:
    description:
      - The folder the batch runs in; the file names of its lines are taken
        from there.
      - Defaults to the folder of I(path).
    type: path
  backup:
    description:
      - Before the batch changes its files, keep a copy of each existing file
        that the preview says will change, under a name with the time
        (Ansible's own backup, C(WIN.INI.12345.2026-01-14@09:05:30~)), listed
        in I(backup_files). A backup never replaces another file; prask's
        C(/b) is not given (a line of the batch may still give it).
    type: bool
    default: false
notes:
  - The options I(verbosity) and I(keep_layout) are given on prask's command
    line, so they hold for every line of the batch that does not set its own.
    A line that sets a verbosity above 3 has its progress messages passed on
    as warnings too.
  - Files are created only by lines that give C(/n) themselves; mind that
    C(/n) builds an existing INI file anew from the adding commands.
seealso:
  - module: prask.prask.edit
  - module: prask.prask.group
'''

EXAMPLES = r'''
- name: Run the workstation batch
  prask.prask.icm:
    path: /srv/win/SETUP.ICM

- name: A batch given in the task
  prask.prask.icm:
    chdir: /srv/win
    backup: true
    lines:
      - WIN.INI SETUP.CMD
      - IFEXISTFILE MAIN.GRP /g MAIN.GRP MAIN.CMD
'''

RETURN = r'''
changed:
  description: Whether some file changed (in check mode, would change).
  returned: always
  type: bool
msg:
  description:
    - C(OK) when nothing changed; C(changed:) or C(would change:) and the
      file names otherwise.
    - On failure, prask's own messages, one a line.
  returned: always
  type: str
files:
  description: The files that changed (or would), in the order first written, as the batch names them.
  returned: always
  type: list
  elements: str
  sample: [WIN.INI, MAIN.GRP]
messages:
  description: prask's messages at the chosen I(verbosity), one item a line.
  returned: always
  type: list
  elements: str
rc:
  description: prask's exit status.
  returned: on failure
  type: int
backup_files:
  description: The backups made just before the batch ran, by the name the batch gives each file.
  returned: when I(backup) is set and some existing file changed
  type: dict
  sample: {"WIN.INI": "/srv/win/WIN.INI.12345.2026-01-14@09:05:30~"}
diff:
  description: prask's unified diffs, as C(prepared) text.
  returned: in diff mode, when some file changed (or would)
  type: dict
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.prask.prask.plugins.module_utils.prask import (
    Prask, argument_spec, as_argument, backups, command_lines, host_path, verbosity_argument)


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(
            path=dict(type='path'),
            lines=dict(type='raw'),
            chdir=dict(type='path'),
            backup=dict(type='bool', default=False),
            keep_layout=dict(type='bool', default=True),
            verbosity=verbosity_argument(),
        ),
        mutually_exclusive=[('path', 'lines')],
        required_one_of=[('path', 'lines')],
        required_by={'lines': 'chdir'},
        supports_check_mode=True,
    )
    p = module.params
    try:
        lines = None if p['lines'] is None else command_lines(p['lines'])
    except TypeError as e:
        module.fail_json(msg=str(e))
    prask = Prask(module)
    batch = host_path(p['path']) if lines is None else prask.private_file(lines, '.ICM')
    cwd = host_path(p['chdir']) if p['chdir'] else os.path.dirname(batch)

    def before_change(files):
        made = backups(module, cwd, files) if p['backup'] else {}
        return dict(backup_files=made) if made else {}

    switches = ['--keep-layout'] if p['keep_layout'] else []
    module.exit_json(**prask.apply(switches + ['/c', as_argument(batch)], cwd, p['verbosity'],
                                   before_change=before_change))


if __name__ == '__main__':
    main()
