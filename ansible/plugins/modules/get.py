#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: the prask developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: get
short_description: Read a value, the keys of a section or the sections of an INI file with prask
description:
  - Reads an INI file on the managed host with C(prask --get), in one of
    three ways.
  - With I(option), the value of the first live key line C(key=value) of that
    key in the first section I(section) (C(prask --get FILE [section]key)).
  - With I(section) alone, every live key line of the first such section
    (C(prask --get FILE [section])).
  - With neither, the names of the sections of the file, in file order, each
    once (C(prask --get FILE)).
  - Section and key names are compared without regard to case, as prask's
    edits compare them. The file is only read; the task never reports a
    change.
version_added: 2.0.0
author: prask developers
extends_documentation_fragment:
  - prask.prask.prask
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
  platform:
    platforms: posix
options:
  path:
    description: The INI file on the managed host.
    type: path
    required: true
    aliases: [dest]
  section:
    description:
      - The section, without its brackets.
      - An empty name means the key lines before the first section header;
        with I(option) and no I(section), those are searched too.
    type: str
  option:
    description: The key whose value is read.
    type: str
    aliases: [key]
notes:
  - A file that cannot be read fails the task with prask's messages; a
    missing key, section or an empty file does not (I(found) is false).
  - The lists need a prask whose C(--get) takes a section without a key, or
    the file name alone.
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

- name: Every key of [Desktop]
  prask.prask.get:
    path: /srv/win/WIN.INI
    section: desktop
  register: desktop

- name: The wallpaper, if [Desktop] sets one
  ansible.builtin.debug:
    msg: "{{ desktop.options.Wallpaper | default('none') }}"

- name: The sections of the file
  prask.prask.get:
    path: /srv/win/WIN.INI
  register: ini

- name: Say whether [Sounds] is there
  ansible.builtin.debug:
    msg: "{{ 'Sounds' in ini.sections }}"
'''

RETURN = r'''
found:
  description: Whether there was something to read (the key, a key line of the section, a section).
  returned: always
  type: bool
value:
  description: The value (the text after the first C(=)); null when the key is missing.
  returned: when I(option) is given
  type: str
  sample: prask
options:
  description:
    - The keys of the section and their values; a key that stands more than
      once (in any case) with the value of its first line, spelled as there.
  returned: when I(section) is given without I(option)
  type: dict
  sample: {"spooler": "yes", "Beep": "no"}
items:
  description: Every live key line of the section, in file order, duplicates kept.
  returned: when I(section) is given without I(option)
  type: list
  elements: dict
  contains:
    option:
      description: The key, as written.
      type: str
    value:
      description: The value.
      type: str
  sample: [{"option": "device", "value": "*vpd"}, {"option": "device", "value": "vnetware.386"}]
sections:
  description: The names of the sections, in file order, each once.
  returned: when neither I(section) nor I(option) is given
  type: list
  elements: str
  sample: [windows, Desktop, Setup]
changed:
  description: Always false.
  returned: always
  type: bool
rc:
  description: prask's exit status.
  returned: on failure
  type: int
messages:
  description: prask's messages, one item a line (a file that cannot be read).
  returned: on failure
  type: list
  elements: str
  sample: ["Can't read INI-File: /srv/win/NOSUCH.INI", "Problem: No such file or directory"]
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.prask.prask.plugins.module_utils.prask import (
    Prask, argument_spec, as_argument, host_path, message_lines, printed_lines, section_names,
    section_options)

STATUS_FOUND = 0
STATUS_NOT_FOUND = 5


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(
            path=dict(type='path', required=True, aliases=['dest']),
            section=dict(type='str'),
            option=dict(type='str', aliases=['key']),
        ),
        supports_check_mode=True,
    )
    p = module.params
    prask = Prask(module)
    arguments = ['/v3', '--get', as_argument(host_path(p['path']))]
    if p['option'] is not None:
        arguments.append('[%s]%s' % (p['section'] or '', p['option']))
    elif p['section'] is not None:
        arguments.append('[%s]' % p['section'])
    status, stdout, stderr = prask.run(arguments, None)
    if status not in (STATUS_FOUND, STATUS_NOT_FOUND):
        prask.fail(None, status, message_lines(stderr, []), changed=False)
    found = status == STATUS_FOUND
    lines = printed_lines(stdout) if found else []
    result = dict(changed=False, found=found)
    if p['option'] is not None:
        result['value'] = '\n'.join(lines) if found else None
    elif p['section'] is not None:
        result['options'], result['items'] = section_options(lines)
    else:
        result['sections'] = section_names(lines)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
