#!/usr/bin/env python3
"""The configparser counterpart of a prask edit, for the benchmarks.

  cfgedit.py FILE.INI OPS.json

Reads FILE.INI with configparser, carries out the operations that gen.py
wrote for the CMD file (the prask commands that configparser can express),
and replaces FILE.INI with the result, CR LF line ends. configparser keeps
one value per key and drops comments when it writes; sections and keys are
matched as the operations spell them (gen.py uses the file's spelling).
"""

import configparser
import json
import os
import re
import sys


def family(cfg, section, stem):
    """Keys of `section` that are `stem` followed by a number (or bare)."""
    upper = stem.upper()
    return [key for key in cfg[section]
            if key.rstrip("0123456789").rstrip().upper() == upper]


def number(key):
    digits = key[len(key.rstrip("0123456789")):]
    return int(digits) if digits else 0


def ensure(cfg, section):
    if not cfg.has_section(section):
        cfg.add_section(section)


def list_items(value):
    return [item for item in re.split("[, ]", value.upper()) if item]


def apply(cfg, op):
    kind, section = op[0], op[1]
    has = cfg.has_section(section)
    if kind == "set":
        ensure(cfg, section)
        cfg.set(section, op[2], op[3])
    elif kind == "setdefault":
        ensure(cfg, section)
        if not cfg.has_option(section, op[2]):
            cfg.set(section, op[2], op[3])
    elif kind == "addnum":
        ensure(cfg, section)
        members = family(cfg, section, op[2])
        if not any((cfg.get(section, key) or "").upper() == op[3].upper() for key in members):
            cfg.set(section, "%s%d" % (op[2], max([number(k) for k in members], default=0) + 1), op[3])
    elif kind == "delsection":
        cfg.remove_section(section)
    elif kind == "delkey" and has:
        cfg.remove_option(section, op[2])
    elif kind == "delkeyval" and has and cfg.has_option(section, op[2]):
        value, wanted, match_case = cfg.get(section, op[2]) or "", op[3], op[4]
        if value == wanted or (not match_case and value.upper() == wanted.upper()):
            cfg.remove_option(section, op[2])
    elif kind in ("delnum", "delnumval") and has:
        for key in family(cfg, section, op[2]):
            if kind == "delnum" or (cfg.get(section, key) or "").upper() == op[3].upper():
                cfg.remove_option(section, key)
    elif kind in ("append", "prepend"):
        ensure(cfg, section)
        value = op[3]
        if not cfg.has_option(section, op[2]):
            cfg.set(section, op[2], value)
            return
        old = cfg.get(section, op[2]) or ""
        item = value.strip(", ")
        if item.upper() not in list_items(old):
            cfg.set(section, op[2], old + value if kind == "append" else value + old)
    elif kind == "strip" and has and cfg.has_option(section, op[2]):
        old = cfg.get(section, op[2]) or ""
        parts = re.split("([, ])", old)
        for index in range(0, len(parts), 2):
            if parts[index].upper() == op[3].upper():
                start = max(index - 1, 0)
                del parts[start:start + 2]
                break
        cfg.set(section, op[2], "".join(parts))
    elif kind == "replace":
        flags = 0 if op[4] else re.IGNORECASE
        pattern = re.compile(re.escape(op[2]), flags)
        for name in (cfg.sections() if section == "" else [section] if has else []):
            for key in list(cfg[name]):
                value = cfg.get(name, key)
                if value is not None:
                    cfg.set(name, key, pattern.sub(lambda _: op[3], value))
    elif kind == "getenv" and has and cfg.has_option(section, op[2]):
        os.environ[op[3]] = cfg.get(section, op[2]) or ""


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    path, ops_path = argv
    cfg = configparser.ConfigParser(
        interpolation=None, strict=False, allow_no_value=True,
        delimiters=("=",), comment_prefixes=(";",), empty_lines_in_values=False)
    cfg.optionxform = str
    with open(path, encoding="latin-1") as source:
        cfg.read_file(source)
    with open(ops_path, encoding="latin-1") as source:
        ops = json.load(source)
    for op in ops:
        apply(cfg, op)
    temporary = path + ".cfgedit"
    with open(temporary, "w", encoding="latin-1", newline="\r\n") as out:
        cfg.write(out, space_around_delimiters=False)
    os.replace(temporary, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
