#!/usr/bin/env python3
"""The collection's reading of prask's output and of the option `lines`, for
what the fleet playbooks cannot show: a group converter's message between
two diffs, the "\\ No newline at end of file" marks of a diff, a GRI diff
that changes only the date, the lists of --get, the line ends and item kinds
of `lines`."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'ansible', 'plugins', 'module_utils'))
import prask  # noqa: E402  (the collection's module_utils/prask.py)

WIN_DIFF = (b'--- a/WIN.INI\n+++ b/WIN.INI\n@@ -1,2 +1,3 @@\n'
            b' [a]\r\n-x=1\r\n+x=2\r\n+y=3\r\n')
NO_NEWLINE = (b'--- a/T.INI\n+++ b/T.INI\n@@ -1 +1 @@\n'
              b'-x=1\n\\ No newline at end of file\n+x=2\n')
NEW_FILE = b'--- /dev/null\n+++ b/NEW.INI\n@@ -0,0 +1 @@\n+[a]\r\n'
ABSOLUTE = b'--- a/srv/A.INI\n+++ b/srv/A.INI\n@@ -1 +1 @@\n-x=1\n+x=2\n'
# A hunk that ends on a line which itself looks like a header.
HEADER_LIKE = (b'--- a/A.INI\n+++ b/A.INI\n@@ -1,2 +1,2 @@\n'
               b'--- a/x\n-+++ b/y\n+--- a/x\n++++ b/y\n')


class ParseOutputTest(unittest.TestCase):

    def test_parts(self):
        cases = [
            # stdout, files, diff, other lines
            (b'', [], b'', []),
            (b'would change: WIN.INI\n' + WIN_DIFF, ['WIN.INI'], WIN_DIFF, []),
            (WIN_DIFF + b'Not a group file, not replaced <M.GRP>\n' + NEW_FILE,
             ['WIN.INI', 'NEW.INI'], WIN_DIFF + NEW_FILE, ['Not a group file, not replaced <M.GRP>']),
            (NO_NEWLINE + b'after\n', ['T.INI'], NO_NEWLINE, ['after']),
            (HEADER_LIKE + NEW_FILE, ['A.INI', 'NEW.INI'], HEADER_LIKE + NEW_FILE, []),
            # A header names an absolute file without its first "/".
            (b'would change: /srv/A.INI\n' + ABSOLUTE, ['/srv/A.INI'], ABSOLUTE, []),
            (ABSOLUTE, ['srv/A.INI'], ABSOLUTE, []),
            # Header lines without a hunk are no diff.
            (b'--- a/X\n+++ b/X\n', [], b'', ['--- a/X', '+++ b/X']),
        ]
        for stdout, files, diff, other in cases:
            with self.subTest(stdout=stdout):
                self.assertEqual(prask.parse_output(stdout), (files, diff.decode(), other))


class GroupDiffTest(unittest.TestCase):

    def test_only_the_date(self):
        date = ('--- a/M.GRI\n+++ b/M.GRI\n@@ -1,3 +1,3 @@\n ;\r\n'
                '-; Decompiled at Sat Jan 14 09:05:30 1995\r\n+; Decompiled at Sat Jan 14 09:05:31 1995\r\n ;\r\n')
        more = date + '@@ -9 +9 @@\n-PRGName=Main\r\n+PRGName=Work\r\n'
        new = '--- /dev/null\n+++ b/M.GRI\n@@ -0,0 +1 @@\n+; Decompiled at Sat Jan 14 09:05:30 1995\r\n'
        for diff, only in ((date, True), (more, False), (new, False), ('', False)):
            with self.subTest(diff=diff):
                self.assertEqual(prask.only_date_changed(diff), only)


class GetOutputTest(unittest.TestCase):

    def test_section_lines(self):
        lines = prask.printed_lines(b'device=*vpd\nspooler=yes\nDEVICE=vnetware.386\nempty=\nx=a=b\n')
        options, items = prask.section_options(lines)
        self.assertEqual(options, {'device': '*vpd', 'spooler': 'yes', 'empty': '', 'x': 'a=b'})
        self.assertEqual([(i['option'], i['value']) for i in items],
                         [('device', '*vpd'), ('spooler', 'yes'), ('DEVICE', 'vnetware.386'),
                          ('empty', ''), ('x', 'a=b')])

    def test_sections_and_values(self):
        self.assertEqual(prask.section_names(prask.printed_lines(b'[windows]\n[Old Game]\n[]\n')),
                         ['windows', 'Old Game', ''])
        self.assertEqual(prask.printed_lines(b''), [])
        # A value keeps what it holds but the one line end --get adds.
        self.assertEqual(prask.printed_lines(b'a\r\n'), ['a\r'])


class CommandLinesTest(unittest.TestCase):

    def test_lines(self):
        cases = [
            # what the task gives, the command lines
            ('+[windows]device=HP LaserJet 4,HPPCL5E,LPT1:', ['+[windows]device=HP LaserJet 4,HPPCL5E,LPT1:']),
            ('+[a]x=1\n-[a]y\r\n+[b]z=2,3\n', ['+[a]x=1', '-[a]y', '+[b]z=2,3']),
            ('+[a]x=1\n\n; comment', ['+[a]x=1', '', '; comment']),
            (['+[a]x=1,2', '-[b]'], ['+[a]x=1,2', '-[b]']),
            (['+[a]x=1\n+[a]y=2', 7], ['+[a]x=1', '+[a]y=2', '7']),
            ([], []),
            ('', ['']),
        ]
        for given, lines in cases:
            with self.subTest(given=given):
                self.assertEqual(prask.command_lines(given), lines)

    def test_items_that_are_no_lines(self):
        for given in ([{'a': 1}], [['+[a]x=1']], {'+[a]x': 1}, [True]):
            with self.subTest(given=given):
                with self.assertRaises(TypeError):
                    prask.command_lines(given)


class NamesTest(unittest.TestCase):

    def test_diff_header_names(self):
        self.assertTrue(prask.same_file_name('srv/win/WIN.INI', '/srv/win/WIN.INI'))
        self.assertTrue(prask.same_file_name('WIN.INI', 'WIN.INI'))
        self.assertFalse(prask.same_file_name('WIN.INI', 'SYSTEM.INI'))
        self.assertFalse(prask.same_file_name('win/WIN.INI', 'srv/win/WIN.INI'))

    def test_unknown_options(self):
        self.assertTrue(prask.unknown_option_said(['x', 'Invalid Option <-> found']))
        self.assertTrue(prask.unknown_option_said(['Unknown option <--keep-layout>']))
        self.assertFalse(prask.unknown_option_said(['Invalid Option <x> found', 'Ignoring CMD ADD, Section :a']))


if __name__ == '__main__':
    unittest.main()
