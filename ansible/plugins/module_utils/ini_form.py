# -*- coding: utf-8 -*-
# Copyright: the prask developers
# The options of community.general.ini_file (section, option, value, values,
# state, exclusive, allow_no_value) as prask command lines.
#
# The mapping (s section, k option, v value):
#   present, one value, exclusive      +[s]k=v       set k, in place; add it when missing
#   present, values, exclusive         -[s]k, then *[s]k=v for each value:
#                                      the lines of k with other values go,
#                                      the missing values are added
#   present, not exclusive             *[s]k=v for each value: added unless
#                                      a line k=v (same case) is there
#   absent, option, exclusive          -[s]k         every line of k goes
#   absent, option, values, not excl.  _[s]k=v for each value (same case)
#   absent, no option                  -[s]          the whole section goes
# Added lines are written in the order given: prask adds a section's keys in
# the reverse order of the command lines, so they are given reversed.
#
# Imports nothing from Ansible, so it can be tested alone.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

# The options that make the ini_file form of the edit module.
OPTIONS = ('section', 'option', 'value', 'values', 'state', 'exclusive', 'allow_no_value')

# prask reads CMD lines up to this many bytes (the line end not counted).
LINE_LIMIT = 1022


def _literal(text):
    """`text` as prask must read it: "%" would begin an environment name."""
    return text.replace('%', '%%')


def _check_text(what, text, forbidden):
    for char, why in forbidden:
        if char in text:
            raise ValueError('%s %r holds %s' % (what, text, why))
    if text != text.strip():
        raise ValueError('%s %r begins or ends with blanks, which prask does not keep' % (what, text))


def commands(section, option=None, value=None, values=None, state='present', exclusive=True,
             allow_no_value=False):
    """The CMD lines for the ini_file form of a task. Raises ValueError with
    the reason when the task has no counterpart in prask's commands."""
    if allow_no_value:
        raise ValueError('allow_no_value: prask reads and writes only key lines with "=" '
                         '(a line without "=" is left as it is)')
    if not section:
        raise ValueError('section: prask edits keys inside a section only; '
                         'the lines before the first header are left as they are')
    line_end = ('a line end', 'no line end: each option is one line')
    _check_text('section', section, [('\r', line_end), ('\n', line_end),
                                     (']', '"]", which ends a section name')])
    if value is not None and values is not None:
        raise ValueError('value and values: give one of them')
    wanted = [value] if value is not None else list(values or [])
    if option is not None:
        _check_text('option', option, [('\r', line_end), ('\n', line_end),
                                       ('=', '"=", which ends a key')])
        if not option:
            raise ValueError('option: an empty key cannot be written')
    for text in wanted:
        _check_text('value', text, [('\r', line_end), ('\n', line_end)])

    head = '[%s]' % _literal(section)
    if option is None:
        if state == 'absent':
            return ['-' + head]
        raise ValueError('option: prask adds a section only with a key; give option and value')
    key = head + _literal(option)
    if state == 'absent':
        if exclusive or not wanted:
            return ['-' + key]
        return ['_%s=%s' % (key, _literal(text)) for text in wanted]
    if not wanted:
        raise ValueError('value (or values) is needed with state=present')
    if exclusive and len(wanted) == 1:
        return ['+%s=%s' % (key, _literal(wanted[0]))]
    adds = ['*%s=%s' % (key, _literal(text)) for text in reversed(wanted)]
    return (['-' + key] if exclusive else []) + adds


def too_long(lines):
    """The first of `lines` that prask would not read whole, else None."""
    for line in lines:
        if len(line.encode('utf-8')) > LINE_LIMIT:
            return line
    return None
