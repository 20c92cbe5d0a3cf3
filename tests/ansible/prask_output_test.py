#!/usr/bin/env python3
"""The collection's reading of prask's standard output, for what the fleet
playbooks cannot show: a group converter's message between two diffs, and
the "\\ No newline at end of file" marks of a diff."""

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
            # Header lines without a hunk are no diff.
            (b'--- a/X\n+++ b/X\n', [], b'', ['--- a/X', '+++ b/X']),
        ]
        for stdout, files, diff, other in cases:
            with self.subTest(stdout=stdout):
                self.assertEqual(prask.parse_output(stdout), (files, diff.decode(), other))


if __name__ == '__main__':
    unittest.main()
