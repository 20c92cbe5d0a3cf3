#!/bin/sh
# Lints a manual page: mandoc must report nothing at warning level or above,
# and groff (when present) no warning of any kind.
# Usage: manpage_lint.sh PAGE
# Exit status: 0 clean, 1 findings, 77 when mandoc is not installed (skip).
set -u
page=${1:?usage: manpage_lint.sh PAGE}

if ! command -v mandoc >/dev/null 2>&1; then
  echo "mandoc not installed; skipping the lint of $page"
  exit 77
fi
if [ ! -r "$page" ]; then
  echo "cannot read $page"
  exit 1
fi

status=0
# mandoc exits 0 without findings at the requested level; its findings go to
# standard output.
findings=$(mandoc -T lint -W warning "$page" 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || [ -n "$findings" ]; then
  echo "mandoc -T lint -W warning $page (exit $rc):"
  printf '%s\n' "$findings"
  status=1
fi

if command -v groff >/dev/null 2>&1; then
  findings=$(groff -ww -z -man "$page" 2>&1)
  rc=$?
  if [ "$rc" -ne 0 ] || [ -n "$findings" ]; then
    echo "groff -ww -z -man $page (exit $rc):"
    printf '%s\n' "$findings"
    status=1
  fi
fi
exit "$status"
