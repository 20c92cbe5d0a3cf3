#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: get
short_description: Read one value of an INI file with prask
description:
  - Reads the value of the first live key line C(key=value) of a section of
    an INI file on the managed host, as C(prask --get) does. Section and key
    names are compared without regard to case, as prask's edits compare them.
  - The file is only read; the task never reports a change.
version_added: 2.0.0
author: prask developers
extends_documentation_fragment:
  - prask.prask.prask
options:
  path:
    description: The INI file on the managed host.
    type: path
    required: true
    aliases: [dest]
  section:
    description:
      - The section, without its brackets.
      - Omitted (or empty), the key lines before the first section header are
        searched.
    type: str
    default: ''
  option:
    description: The key.
    type: str
    required: true
    aliases: [key]
notes:
  - A file that cannot be read fails the task with prask's message; a missing
    key does not (I(found) is false).
seealso:
  - module: prask.prask.edit
'''

EXAMPLES = r'''
- name: Read who manages the machine
  prask.prask.get:
    path: /srv/win/WIN.INI
    section: Setup
    option: ManagedBy
  register: managed

- name: Say so
  ansible.builtin.debug:
    msg: "managed by {{ managed.value }}"
  when: managed.found
'''

RETURN = r'''
value:
  description: The value (the text after the first C(=)); null when the key is missing.
  returned: always
  type: str
  sample: prask
found:
  description: Whether the section holds the key.
  returned: always
  type: bool
changed:
  description: Always false.
  returned: always
  type: bool
rc:
  description: prask's exit status.
  returned: on failure
  type: int
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.prask.prask.plugins.module_utils.prask import (
    Prask, argument_spec, as_argument, host_path)

STATUS_FOUND = 0
STATUS_NOT_FOUND = 5


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(
            path=dict(type='path', required=True, aliases=['dest']),
            section=dict(type='str', default=''),
            option=dict(type='str', required=True, aliases=['key']),
        ),
        supports_check_mode=True,
    )
    p = module.params
    prask = Prask(module)
    path = host_path(p['path'])
    key = '[%s]%s' % (p['section'] or '', p['option'])
    status, stdout, stderr = prask.run(['/v3', '--get', as_argument(path), key], None)
    if status == STATUS_FOUND:
        # The value ends with one LF; anything before it is the value's own.
        value = stdout[:-1] if stdout.endswith(b'\n') else stdout
        module.exit_json(changed=False, found=True, value=value.decode('utf-8', 'replace'))
    if status == STATUS_NOT_FOUND:
        module.exit_json(changed=False, found=False, value=None)
    prask.fail(status, stdout, stderr, changed=False)


if __name__ == '__main__':
    main()
