#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: icm
short_description: Run a prask ICM batch
description:
  - Runs an ICM batch (a file of prask command lines, C(prask /c file.icm))
    on the managed host. The batch is either a file on the managed host
    (I(path)) or given in the task as a list of lines (I(lines)), which the
    module writes to a file only its user can read and removes afterwards.
  - The module first previews the whole batch with C(prask --check --diff),
    in which later lines see what earlier ones would have written. When no file would
    change it stops there, so a second run of the same task reports no
    change and touches no file. When the preview fails (a line that would
    fail, a file that cannot be read), nothing is changed and the task fails
    with prask's own messages.
  - In check mode only the preview runs. In diff mode the result holds
    prask's unified diff of every file the batch changes.
version_added: 2.0.0
author: prask developers
extends_documentation_fragment:
  - prask.prask.prask
options:
  path:
    description:
      - The ICM file on the managed host.
      - Exactly one of I(path) and I(lines) is given.
    type: path
  lines:
    description:
      - The lines of the ICM batch, one item a line (C(/b WIN.INI SETUP.CMD),
        C(IF MEMBER OF ADMINS), ...).
      - Needs I(chdir).
    type: list
    elements: str
  chdir:
    description:
      - The folder the batch runs in; the file names of its lines are taken
        from there.
      - Defaults to the folder of I(path).
    type: path
  backup:
    description: C(/b) for every line of the batch (keep backup files).
    type: bool
    default: false
  create:
    description: C(/n) for every line of the batch (create the INI files).
    type: bool
    default: false
  verbosity:
    description:
      - prask's verbosity (C(/v0) to C(/v9)) for every line that does not set
        its own; the messages are returned in I(messages).
    type: int
    default: 3
    choices: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]
seealso:
  - module: prask.prask.edit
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
      - WIN.INI /srv/cmd/SETUP.CMD
      - IFEXISTFILE MAIN.GRP /g MAIN.GRP /srv/cmd/MAIN.CMD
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
diff:
  description: prask's unified diffs, as C(prepared) text.
  returned: in diff mode, when some file changed (or would)
  type: dict
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.prask.prask.plugins.module_utils.prask import (
    Prask, argument_spec, as_argument, host_path, switch_arguments)


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(
            switches=True,
            path=dict(type='path'),
            lines=dict(type='list', elements='str'),
            chdir=dict(type='path'),
        ),
        mutually_exclusive=[('path', 'lines')],
        required_one_of=[('path', 'lines')],
        required_by={'lines': 'chdir'},
        supports_check_mode=True,
    )
    p = module.params
    prask = Prask(module)
    if p['path']:
        batch = host_path(p['path'])
    else:
        batch = prask.private_file(p['lines'], '.ICM')
    cwd = host_path(p['chdir']) if p['chdir'] else os.path.dirname(batch)

    arguments = switch_arguments(p) + ['/c', as_argument(batch)]
    module.exit_json(**prask.apply(arguments, cwd))


if __name__ == '__main__':
    main()
