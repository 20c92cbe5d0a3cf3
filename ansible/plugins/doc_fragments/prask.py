# -*- coding: utf-8 -*-
# The documentation of the options every module of this collection has.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  binary:
    description:
      - The prask program, a name looked for on the PATH of the managed host,
        or a path.
    type: str
    default: prask
'''
