#!/usr/bin/env python3
"""The ini_file options of prask.prask.edit turned into prask command lines
(the fleet playbooks show what prask makes of them), and the tasks that have
no counterpart, refused with their reason."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'ansible', 'plugins', 'module_utils'))
import ini_form  # noqa: E402  (the collection's module_utils/ini_form.py)


class CommandsTest(unittest.TestCase):

    def test_mapping(self):
        cases = [
            # options, command lines
            (dict(option='k', value='v'), ['+[s]k=v']),
            (dict(option='k', value='v', exclusive=False), ['*[s]k=v']),
            (dict(option='k', values=['v']), ['+[s]k=v']),
            # Added keys come out in the reverse order of the commands.
            (dict(option='k', values=['a', 'b']), ['-[s]k', '*[s]k=b', '*[s]k=a']),
            (dict(option='k', values=['a', 'b'], exclusive=False), ['*[s]k=b', '*[s]k=a']),
            (dict(option='k', state='absent'), ['-[s]k']),
            (dict(option='k', value='v', state='absent'), ['-[s]k']),
            (dict(option='k', value='v', state='absent', exclusive=False), ['_[s]k=v']),
            (dict(option='k', values=['a', 'b'], state='absent', exclusive=False), ['_[s]k=a', '_[s]k=b']),
            (dict(option='k', state='absent', exclusive=False), ['-[s]k']),
            (dict(state='absent'), ['-[s]']),
            # Percent signs are written, not expanded; commas and ";" are text.
            (dict(option='k', value='100% %USER%'), ['+[s]k=100%% %%USER%%']),
            (dict(option='device', value='HP LaserJet 4,HPPCL5E,LPT1:'), ['+[s]device=HP LaserJet 4,HPPCL5E,LPT1:']),
            (dict(option='k', value='a ; b'), ['+[s]k=a ; b']),
            (dict(option='k', value=''), ['+[s]k=']),
        ]
        for options, lines in cases:
            with self.subTest(options=options):
                self.assertEqual(ini_form.commands('s', **options), lines)
        self.assertEqual(ini_form.commands('Old Game', state='absent'), ['-[Old Game]'])
        self.assertEqual(ini_form.commands('50%', option='k', value='v'), ['+[50%%]k=v'])

    def test_refused(self):
        cases = [
            # section, options, a word of the reason
            (None, dict(option='k', value='v'), 'section'),
            ('', dict(option='k', value='v'), 'section'),
            ('s', dict(), 'option'),
            ('s', dict(option='k'), 'value'),
            ('s', dict(option='k', values=[]), 'value'),
            ('s', dict(option='k', allow_no_value=True), 'allow_no_value'),
            ('s', dict(option='k', value='v', values=['w']), 'values'),
            ('a]b', dict(option='k', value='v'), ']'),
            ('s', dict(option='k=j', value='v'), '='),
            ('s', dict(option='', value='v'), 'empty'),
            ('s', dict(option='k', value='v\nw'), 'line end'),
            ('s', dict(option='k', values=['v', 'w\r']), 'line end'),
            ('s', dict(option=' k', value='v'), 'blanks'),
            ('s', dict(option='k', value='v '), 'blanks'),
            (' s', dict(option='k', value='v'), 'blanks'),
        ]
        for section, options, word in cases:
            with self.subTest(section=section, options=options):
                with self.assertRaises(ValueError) as raised:
                    ini_form.commands(section, **options)
                self.assertIn(word, str(raised.exception))

    def test_line_limit(self):
        longest = '+[s]k=' + 'v' * (ini_form.LINE_LIMIT - 6)
        self.assertIsNone(ini_form.too_long(['+[s]a=b', longest]))
        self.assertEqual(ini_form.too_long(['+[s]a=b', longest + 'v']), longest + 'v')
        # The limit counts bytes, as prask reads them.
        self.assertIsNotNone(ini_form.too_long([longest[:-1] + '\u00e4']))


if __name__ == '__main__':
    unittest.main()
