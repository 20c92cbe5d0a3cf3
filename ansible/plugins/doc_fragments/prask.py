# -*- coding: utf-8 -*-
# Copyright: the prask developers
# The documentation of the options several modules of this collection share.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    # Every module: the program it runs.
    DOCUMENTATION = r'''
options:
  binary:
    description:
      - The prask program, a name looked for on the PATH of the managed host,
        or a path.
    type: str
    default: prask
'''

    # The modules that change files: the verbosity of the messages and how
    # warnings are passed on.
    VERBOSITY = r'''
options:
  verbosity:
    description:
      - prask's verbosity (C(/v0) to C(/v9)) for the messages returned in
        I(messages). At 3 prask reports errors and warnings, at 5 also its
        progress, at 9 a trace.
      - Whatever the verbosity, prask's errors and warnings (its messages at
        C(/v3)) are passed on as the task's warnings, and a failure's
        messages are its I(msg).
    type: int
    default: 3
    choices: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]
'''

    # The modules that edit INI text.
    KEEP_LAYOUT = r'''
options:
  keep_layout:
    description:
      - Edit with C(--keep-layout), so that only the lines the commands change
        are rewritten. Every other byte stays as it was (blank lines, trailing
        blanks, indentation, the blanks around C(=), comments); a changed key
        line keeps its indentation and the blanks around C(=); new keys follow
        the last non-blank line of their section, new sections go at the end
        after one empty line.
      - A file that already holds what the commands want is therefore left
        alone (the task is C(ok)), whatever its layout.
      - With C(false), prask writes the file in its own layout (one empty line
        before each header, no trailing blanks, CR LF line ends unless the file
        used LF alone), so a file laid out otherwise counts as changed.
      - Needs a prask that knows C(--keep-layout); an older one fails the task
        with a message that says so.
    type: bool
    default: true
'''
