#!/usr/bin/env python3
"""Deterministic inputs for the prask benchmarks.

Everything here is a pure function of its parameters and a seed: the same
call writes the same bytes on every machine, so timings of different
builds are comparable.

  * INI files shaped like a grown WIN.INI / SYSTEM.INI: the usual Windows
    sections, then application sections until the requested size is
    reached. They have numbered key families (File1.., Font1..), device=
    duplicates, value lists, comments, commented keys and headers, blank
    lines, trailing blanks and CR LF line ends.
  * CMD files of a given number of commands mixing every command character
    (+ ? & * ! - _ ~ # @ > / < r R S). Most commands name sections and keys
    that exist in the INI file, some name ones that do not, so the edit
    does real work: lines change, vanish, get commented, keys get added.
  * The same edits for crudini (a shell script of crudini calls) and for
    the configparser script cfgedit.py (a JSON list of operations), as far
    as those tools can express them. Left out for both: & and * (a second
    line of a key that exists), # and @ (comments). Also left out for
    crudini: ?+ (set only when missing), ! and ~ (numbered keys), -k=v and
    _ (delete by value), / (put in front of a list) and r/R (replace).
    crudini gets all its sets in one --merge call first, then one call per
    delete, list edit and S (a --get). See README.md.
  * A GRI text that compiles into a GRP file of about 32 KB.

Used as a module by run.py; as a program it writes one input set:

  gen.py ini SIZE OUT.INI            size like 30K, 1M, 100M
  gen.py cmd SIZE COUNT OUT.CMD      commands for the INI of that size
                                     (also OUT.crudini.sh, OUT.cfg.json)
  gen.py gri OUT.GRI [BYTES]
"""

import json
import os
import random
import shlex
import sys

SEED = 19950505
CRLF = "\r\n"

# The head of every INI file: the sections a Windows 3.1 machine carries.
# Keys here are targets just like those of the application sections below.
HEAD = [
    ("windows", [
        "load=nwpopup.exe clock.exe", "run=", "Beep=yes", "Spooler=yes",
        "NullPort=None", "device=HP LaserJet III,HPPCL5A,LPT1:",
        "BorderWidth=3", "KeyboardSpeed=31", "CursorBlinkRate=530",
        "DoubleClickSpeed=452", "Programs=com exe bat pif", "Documents=",
        "DeviceNotSelectedTimeout=15", "TransmissionRetryTimeout=45",
        "swapdisk=", "NetWarn=1", "ScreenSaveActive=0",
        "ScreenSaveTimeOut=120", "CoolSwitch=1", "MouseSpeed=1"]),
    ("Desktop", [
        "Pattern=(None)", "Wallpaper=(None)", "GridGranularity=0",
        "IconSpacing=75", "TileWallpaper=0"]),
    ("Extensions", [
        "crd=cardfile.exe ^.crd", "trm=terminal.exe ^.trm",
        "txt=notepad.exe ^.txt", "ini=notepad.exe ^.ini",
        "pcx=pbrush.exe ^.pcx", "bmp=pbrush.exe ^.bmp",
        "wri=write.exe ^.wri", "rec=recorder.exe ^.rec",
        "hlp=winhelp.exe ^.hlp", "zip=C:\\WINZIP\\WINZIP.EXE ^.zip"]),
    ("intl", [
        "sLanguage=enu", "sCountry=United States", "iCountry=1", "iDate=0",
        "iTime=0", "iTLZero=0", "iCurrency=0", "iCurrDigits=2",
        "iNegCurr=0", "iLzero=1", "iDigits=2", "iMeasure=1", "s1159=AM",
        "s2359=PM", "sCurrency=$", "sThousand=,", "sDecimal=.", "sDate=/",
        "sTime=:", "sList=,", "sShortDate=M/d/yy",
        "sLongDate=dddd, MMMM dd, yyyy"]),
    ("ports", [
        "; A line with [filename].PRN followed by an equal sign causes",
        "; [filename] to appear in the Control Panel's Printer dialog box.",
        "LPT1:=", "LPT2:=", "LPT3:=", "COM1:=9600,n,8,1,x",
        "COM2:=9600,n,8,1,x", "COM3:=9600,n,8,1,x", "COM4:=9600,n,8,1,x",
        "EPT:=", "FILE:=", "LPT1.DOS=", "LPT2.DOS="]),
    ("FontSubstitutes", [
        "Helv=MS Sans Serif", "Tms Rmn=MS Serif", "Times=Times New Roman",
        "Helvetica=Arial"]),
    ("fonts", [
        "Arial (TrueType)=ARIAL.FOT", "Arial Bold (TrueType)=ARIALBD.FOT",
        "Courier New (TrueType)=COUR.FOT", "Times New Roman (TrueType)=TIMES.FOT",
        "Symbol (TrueType)=SYMBOL.FOT", "Wingdings (TrueType)=WINGDING.FOT",
        "MS Sans Serif 8,10,12,14,18,24 (VGA res)=SSERIFE.FON",
        "Courier 10,12,15 (VGA res)=COURE.FON",
        "MS Serif 8,10,12,14,18,24 (VGA res)=SERIFE.FON"]),
    ("PrinterFonts", [
        "Font1=Helv,8", "Font2=Helv,10", "Font3=Tms Rmn,10", "Font4=Courier,12",
        "Font5=Helv,12", "Font 6=Line Printer,8", "Font7=Arial,10",
        "Font8=Times New Roman,12"]),
    ("PrinterPorts", [
        "HP LaserJet III=HPPCL5A,LPT1:,15,45",
        "Generic / Text Only=TTY,FILE:,15,45"]),
    ("devices", [
        "HP LaserJet III=HPPCL5A,LPT1:", "Generic / Text Only=TTY,FILE:"]),
    ("Colors", [
        "Background=192 192 192", "AppWorkspace=255 255 255",
        "Window=255 255 255", "WindowText=0 0 0", "Menu=255 255 255",
        "MenuText=0 0 0", "ActiveTitle=0 0 128", "InactiveTitle=255 255 255",
        "TitleText=255 255 255", "ActiveBorder=192 192 192",
        "InactiveBorder=192 192 192", "WindowFrame=0 0 0"]),
    ("boot", [
        "shell=progman.exe", "network.drv=netware.drv",
        "drivers=mmsystem.dll,vmmsound.drv", "mouse.drv=mouse.drv",
        "display.drv=vga.drv", "keyboard.drv=keyboard.drv",
        "system.drv=system.drv", "sound.drv=mmsound.drv", "comm.drv=comm.drv",
        "386grabber=vga.3gr", "oemfonts.fon=vgaoem.fon",
        "fonts.fon=vgasys.fon", "fixedfon.fon=vgafix.fon"]),
    ("386Enh", [
        "32BitDiskAccess=OFF", "device=*int13", "device=*wdctrl",
        "mouse=*vmd", "network=*vnetbios, vipx.386, vnetware.386",
        "ebios=*ebios", "woafont=dosapp.fon", "display=*vddvga",
        "keyboard=*vkd", "device=*vpicd", "device=*vtd", "device=*reboot",
        "device=*vdmad", "device=*vsd", "device=*v86mmgr", "device=*pageswap",
        "device=*dosmgr", "device=*vmpoll", "device=*wshell", "device=*BLOCKDEV",
        "device=*PAGEFILE", "device=*vfd", "device=*parity", "device=*biosxlat",
        "device=*vcd", "device=*vmcpd", "device=*combuff", "device=*cdpscsi",
        "device=vpd.386", "device=vshare.386", "local=CON",
        "FileSysChange=off", "PagingFile=C:\\WINDOWS\\WIN386.SWP",
        "MaxPagingFileSize=8192", "MinTimeSlice=20", "WinTimeSlice=100,50",
        "WinExclusive=0", "Com1AutoAssign=2"]),
    ("drivers", [
        "timer=timer.drv", "midimapper=midimap.drv", "Wave=sndblst2.drv",
        "MIDI=sndblst2.drv"]),
    ("mci", [
        "WaveAudio=mciwave.drv", "Sequencer=mciseq.drv",
        "CDAudio=mcicda.drv"]),
    ("network", [
        "winnet=netware/00025000", "multinet=nonet", "InRestore=0",
        "drive=F:", "NWPopup=1"]),
]

# Commented-out application sections: ;[name] and ;key=value lines, the
# targets of the uncomment commands.
COMMENTED = ("Turbo", ["font=Helv", "Display=EGA", "Path=C:\\TURBO"])

APP_NAMES = [
    "Microsoft Word", "Microsoft Excel", "PowerPoint", "Terminal", "Write",
    "Paintbrush", "Cardfile", "Solitaire", "Minesweeper", "Clock", "Notepad",
    "Calculator", "File Manager", "Norton Desktop", "WordPerfect",
    "Lotus 1-2-3", "Paradox", "dBASE", "Access", "Corel Draw", "PageMaker",
    "Procomm Plus", "After Dark", "WinZip", "Quicken", "Ami Pro",
    "Harvard Graphics", "Freelance", "ccMail", "Lan Workplace", "MSMail",
    "Schedule+", "Publisher", "Visual Basic", "QuickC", "Turbo Pascal",
]
APP_KEYS = [
    ("Window", ["0 0 640 480 1", "32 24 608 456 0", "-4 -4 644 484 3"]),
    ("Maximized", ["0", "1"]), ("AutoSave", ["0", "5", "10", "15"]),
    ("Path", ["C:\\APPS\\{a}", "D:\\{a}", "F:\\PUBLIC\\{a}"]),
    ("Options", ["Toolbar Ruler Status", "Ruler", "Status Toolbar"]),
    ("Units", ["Inches", "cm", "Points"]), ("Language", ["enu", "deu", "fra"]),
    ("Font", ["Helv", "Arial", "Times New Roman", "Courier"]),
    ("Printer", ["HP LaserJet III,HPPCL5A,LPT1:", "Generic / Text Only,TTY,FILE:"]),
    ("Backup", ["Yes", "No"]), ("Beep", ["yes", "no"]),
    ("Toolbar", ["1", "0"]), ("Sound", ["1", "0"]),
    ("Directory", ["C:\\DATA\\{a}", "H:\\HOME\\{a}"]),
    ("Spell", ["C:\\APPS\\PROOF\\MSSP_AM.LEX"]),
    ("Color", ["16", "256"]), ("Grid", ["8", "16"]),
]
MRU_KEYS = ["File", "Font", "Recent", "Doc"]
LIST_KEYS = [("Drivers", ","), ("Load", " "), ("Plugins", ",")]
LIST_ITEMS = ["vpd.386", "mmsound.drv", "spell.dll", "graph.dll",
              "ole.dll", "toolbar.dll", "print.drv", "fax.drv", "net.dll",
              "calc.exe", "clock.exe", "mail.exe", "sched.exe"]
DEVICES = ["*vpicd", "*vtd", "*reboot", "*vdmad", "*vsd", "*v86mmgr",
           "vpd.386", "vshare.386", "vnetware.386", "vipx.386", "lanman10.386",
           "cdrom.386", "vfintd.386", "sbawe.386", "vadlibd.386"]

COMMAND_CHARS = "+?&*!-_~#@>/<rRS"


def parse_size(text):
    """Parses 30K / 1M / 100M / 4096 into bytes (binary multiples)."""
    text = str(text).strip().upper()
    scale = 1
    if text.endswith("K"):
        scale, text = 1024, text[:-1]
    elif text.endswith("M"):
        scale, text = 1024 * 1024, text[:-1]
    return int(float(text) * scale)


def split_line(line):
    key, _, value = line.partition("=")
    return key, value


# ---------------------------------------------------------------------------
# INI files


class Section:
    """One generated section: its name, its lines as written (without line
    ends) and what the command generator may aim at."""

    def __init__(self, name, lines, commented=False):
        self.name = name
        self.lines = lines
        self.commented = commented   # header written as ;[name]
        self.keys = []               # (key, value) of live key lines
        self.families = {}           # numbered family -> list of (key, value)
        self.lists = []              # (key, value, separator)
        self.commented_keys = []     # (key, value) of ;key=value lines
        self.devices = []            # values of device= lines
        for line in lines:
            if not line or line.startswith(";"):
                if len(line) > 2 and "=" in line and not line.startswith("; "):
                    self.commented_keys.append(split_line(line[1:].strip()))
                continue
            key, value = split_line(line.strip())
            key, value = key.rstrip(), value.lstrip()
            self.keys.append((key, value))
            if key.lower() == "device":
                self.devices.append(value)
            stem = key.rstrip("0123456789").rstrip()
            if stem != key and stem in MRU_KEYS:
                self.families.setdefault(stem, []).append((key, value))
            for list_key, sep in LIST_KEYS:
                if key == list_key:
                    self.lists.append((key, value, sep))


def head_sections():
    sections = [Section(name, list(lines)) for name, lines in HEAD]
    # The head's own families and lists, so that commands aim at them too.
    for section in sections:
        if section.name == "PrinterFonts":
            section.families["Font"] = list(section.keys)
        if section.name == "boot":
            section.lists.append(("drivers", "mmsystem.dll,vmmsound.drv", ","))
        if section.name == "windows":
            section.lists.append(("load", "nwpopup.exe clock.exe", " "))
    name, lines = COMMENTED
    sections.append(Section(name, [";" + line for line in lines], commented=True))
    return sections


def app_section(seed, index):
    """The application section number `index` (from 0) of every INI file
    made with `seed`: the same section whatever the size of the file."""
    rng = random.Random(seed * 1000003 + index)
    style = rng.random()
    if style < 0.10:
        # A workstation's device list, with duplicates as SYSTEM.INI has them.
        name = "386Enh.WS%06d" % index
        lines = ["device=" + rng.choice(DEVICES) for _ in range(rng.randint(4, 12))]
        lines.append("MinTimeSlice=%d" % rng.choice([20, 40, 100]))
        lines.append("network=*vnetbios, vipx.386, vnetware.386")
        return Section(name, lines)
    if style < 0.17:
        # A font list with numbered keys, one written with a blank: Font 3.
        name = "Fonts.%06d" % index
        lines = []
        for n in range(1, rng.randint(3, 14)):
            sep = " " if rng.random() < 0.1 else ""
            lines.append("Font%s%d=%s,%d" % (sep, n, rng.choice(
                ["Helv", "Arial", "Courier", "Tms Rmn", "Symbol"]),
                rng.choice([8, 10, 12, 14])))
        section = Section(name, lines)
        section.families["Font"] = [kv for kv in section.keys if kv[0].startswith("Font")]
        return section
    app = rng.choice(APP_NAMES)
    name = "%s %06d" % (app, index)
    short = app.split()[0].upper()[:8]
    lines = []
    if rng.random() < 0.15:
        lines.append("; settings of %s" % app)
    for key, values in rng.sample(APP_KEYS, rng.randint(4, 9)):
        line = "%s=%s" % (key, rng.choice(values).format(a=short))
        if rng.random() < 0.05:
            line = "%s = %s" % split_line(line)
        if rng.random() < 0.05:
            line += "  "
        lines.append(line)
    if rng.random() < 0.6:
        stem = rng.choice(MRU_KEYS)
        for n in range(1, rng.randint(2, 7)):
            lines.append("%s%d=C:\\DATA\\%s\\DOC%04d.%s" % (
                stem, n, short, rng.randrange(10000), rng.choice(["DOC", "TXT", "XLS"])))
    if rng.random() < 0.5:
        key, sep = rng.choice(LIST_KEYS)
        items = rng.sample(LIST_ITEMS, rng.randint(1, 4))
        lines.append("%s=%s" % (key, sep.join(items)))
    if rng.random() < 0.2:
        lines.append(";Old%s=%s" % (rng.choice(["Path", "Font", "Window"]),
                                    rng.choice(["C:\\OLD", "Helv", "0 0 640 480 1"])))
    if rng.random() < 0.05:
        lines.insert(rng.randrange(len(lines) + 1), "")
    return Section(name, lines)


def section_text(section, blank_lines):
    out = [""] * blank_lines
    header = "[%s]" % section.name
    out.append(";" + header if section.commented else header)
    out.extend(section.lines)
    return CRLF.join(out) + CRLF


def ini_texts(size, seed, model):
    """Yields the text of an INI file of about `size` bytes, section by
    section: the head, then application sections up to the first one that
    would pass `size` (at least one). Fills `model` with {"size", "apps",
    "seed"}, "apps" being the number of application sections."""
    rng = random.Random(seed)
    written = 0
    apps = 0
    for number, section in enumerate(head_sections()):
        text = section_text(section, 0 if number == 0 else 1)
        written += len(text)
        yield text
    while written < size:
        text = section_text(app_section(seed, apps), 1 + (rng.random() < 0.1))
        if written + len(text) > size and apps > 0:
            break
        written += len(text)
        apps += 1
        yield text
    model.update(size=written, apps=apps, seed=seed)


def write_ini(path, size, seed=SEED):
    """Writes the INI file of `size` and `seed` (see ini_texts) and returns
    its model, which is also stored beside the file as PATH.json so that
    commands can be made for it later."""
    model = {}
    with open(path, "w", newline="", encoding="latin-1") as out:
        chunk = []
        for text in ini_texts(size, seed, model):
            chunk.append(text)
            if len(chunk) >= 4096:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))
    with open(path + ".json", "w") as meta:
        json.dump(model, meta)
    return model


def ini_model(size, seed=SEED):
    """The model of the INI file of `size` and `seed`, without writing it."""
    model = {}
    for _ in ini_texts(size, seed, model):
        pass
    return model


def read_model(path):
    with open(path + ".json") as meta:
        return json.load(meta)


# ---------------------------------------------------------------------------
# Commands

# Weights of the command forms, roughly as login scripts use them.
FORMS = [
    ("+", 20), ("?+", 5), ("&", 5), ("*", 2), ("?&", 1), ("!", 6),
    ("-s", 3), ("-k", 8), ("-kv", 4), ("_", 2), ("~k", 3), ("~kv", 2),
    ("#s", 2), ("#k", 4), ("#kv", 2), ("@s", 2), ("@k", 4), ("@kv", 1),
    (">", 6), ("/", 3), ("<", 4), ("r", 2), ("R", 1), ("S", 2),
]


class Op:
    """One edit, before it is written for prask, crudini or configparser.
    `section` is the exact name; `prask_section` may differ in case."""

    def __init__(self, form, section, key=None, value=None):
        self.form = form
        self.section = section
        self.prask_section = section
        self.key = key
        self.value = value

    def prask(self):
        form = self.form
        prefix = form if form in ("?+", "?&") else form[0]
        text = "%s[%s]" % (prefix, self.prask_section)
        if self.key is not None:
            text += self.key
            if self.value is not None:
                text += "=" + self.value
        return text


def pick_section(rng, seed, model, head):
    """An existing section: a head one now and then, else an application
    section anywhere in the file, so the edits spread over the whole file."""
    if model["apps"] == 0 or rng.random() < 0.15:
        return rng.choice(head)
    return app_section(seed, rng.randrange(model["apps"]))


def make_op(rng, form, seed, model, head, serial):
    """One command of the given form; about a quarter of them name a key or
    section that does not exist."""
    missing = rng.random() < 0.25
    section = pick_section(rng, seed, model, head)
    new_key = "NewKey%05d" % serial
    new_section = "New Section %05d" % serial
    name = section.name
    live = section.keys
    if not live:
        # A commented-out section has no live key to aim at.
        missing = True
    if form in ("+", "?+"):
        if missing:
            if rng.random() < 0.5:
                return Op(form, new_section, new_key, "value %d" % serial)
            return Op(form, name, new_key, "value %d" % serial)
        key, _ = rng.choice(live)
        return Op(form, name, key, "changed%d" % serial)
    if form in ("&", "*", "?&"):
        if section.devices and not missing:
            value = rng.choice(section.devices)
            if form == "*" or rng.random() < 0.5:
                value = value.upper()
            return Op(form, name, "device", value)
        return Op(form, name, "device", "added%d.386" % serial)
    if form == "!":
        if section.families and not missing:
            stem = rng.choice(sorted(section.families))
            members = section.families[stem]
            if rng.random() < 0.5:
                return Op(form, name, stem, rng.choice(members)[1])
            return Op(form, name, stem, "C:\\DATA\\NEW%05d.DOC" % serial)
        return Op(form, name, rng.choice(MRU_KEYS), "C:\\DATA\\NEW%05d.DOC" % serial)
    if form == "-s":
        if missing:
            return Op(form, new_section)
        return Op(form, name)
    if form in ("-k", "#k"):
        if missing:
            return Op(form, name, new_key)
        return Op(form, name, rng.choice(live)[0])
    if form in ("-kv", "_", "#kv"):
        if missing:
            return Op(form, name, new_key, "x")
        key, value = rng.choice(live)
        if form == "-kv" and rng.random() < 0.5:
            value = value.upper()
        return Op(form, name, key, value)
    if form in ("~k", "~kv"):
        if not section.families or missing:
            return Op(form, name, "Missing") if form == "~k" else Op(form, name, "Missing", "x")
        stem = rng.choice(sorted(section.families))
        if form == "~k":
            return Op(form, name, stem)
        return Op(form, name, stem, rng.choice(section.families[stem])[1])
    if form == "#s":
        return Op(form, new_section if missing else name)
    if form in ("@s", "@k", "@kv"):
        if section.commented_keys and not missing:
            key, value = rng.choice(section.commented_keys)
            if form == "@s":
                return Op(form, name) if section.commented else Op("@k", name, key)
            return Op(form, name, key, value if form == "@kv" else None)
        target = head[-1] if rng.random() < 0.5 else section
        if form == "@s":
            return Op(form, target.name)
        if target.commented_keys:
            key, value = rng.choice(target.commented_keys)
            return Op(form, target.name, key, value if form == "@kv" else None)
        return Op(form, name, new_key, "x" if form == "@kv" else None)
    if form in (">", "/", "<"):
        if section.lists and not missing:
            key, value, sep = rng.choice(section.lists)
            items = value.split(sep) if value else []
            if form == "<":
                item = rng.choice(items) if items and rng.random() < 0.8 else "absent.dll"
                return Op(form, name, key, item)
            item = rng.choice(items) if items and rng.random() < 0.3 else rng.choice(LIST_ITEMS)
            return Op(form, name, key, sep + item if form == ">" else item + sep)
        if form == "<":
            return Op(form, name, "Drivers", "absent.dll")
        return Op(form, name, "Drivers", ",new%d.dll" % serial if form == ">" else "new%d.dll," % serial)
    if form in ("r", "R"):
        if rng.random() < 0.1:
            # A whole-file replacement of a rare text.
            return Op(form, "", "HPPCL5A", "HPPCL5E")
        if section.keys and not missing:
            key, value = rng.choice(section.keys)
            text = value if len(value) >= 3 else key
            if form == "r" and rng.random() < 0.5:
                text = text.lower()
            return Op(form, name, text, text + "X")
        return Op(form, name, "NotInThisSection", "x")
    if form == "S":
        if missing:
            return Op(form, name, new_key, "PRASK_BENCH_%d" % serial)
        return Op(form, name, rng.choice(live)[0], "PRASK_BENCH_%d" % serial)
    raise ValueError(form)


def make_ops(model, count, seed=SEED):
    """`count` commands for the INI file of `model`. With at least as many
    commands as forms, every form occurs at least once."""
    rng = random.Random(seed * 7 + count * 31 + model["apps"])
    head = head_sections()
    forms = [form for form, _ in FORMS]
    weights = [weight for _, weight in FORMS]
    chosen = list(forms) if count >= len(forms) else []
    chosen += rng.choices(forms, weights, k=count - len(chosen))
    rng.shuffle(chosen)
    ops = []
    for serial, form in enumerate(chosen):
        op = make_op(rng, form, seed, model, head, serial)
        # Sections match without regard to case; some commands say so.
        if op.section and rng.random() < 0.2:
            op.prask_section = op.section.lower() if rng.random() < 0.5 else op.section.upper()
        ops.append(op)
    return ops


def cmd_text(ops):
    lines = ["; prask benchmark commands: %d" % len(ops)]
    for number, op in enumerate(ops):
        if number and number % 100 == 0:
            lines.append("; --- %d ---" % number)
        lines.append(op.prask())
    return CRLF.join(lines) + CRLF


def cfg_ops(ops):
    """The operations of cfgedit.py for `ops`; forms without an equivalent
    are left out."""
    out = []
    for op in ops:
        s, k, v = op.section, op.key, op.value
        f = op.form
        if f == "+":
            out.append(["set", s, k, v])
        elif f == "?+":
            out.append(["setdefault", s, k, v])
        elif f == "!":
            out.append(["addnum", s, k, v])
        elif f == "-s":
            out.append(["delsection", s])
        elif f == "-k":
            out.append(["delkey", s, k])
        elif f == "-kv":
            out.append(["delkeyval", s, k, v, False])
        elif f == "_":
            out.append(["delkeyval", s, k, v, True])
        elif f == "~k":
            out.append(["delnum", s, k])
        elif f == "~kv":
            out.append(["delnumval", s, k, v])
        elif f == ">":
            out.append(["append", s, k, v])
        elif f == "/":
            out.append(["prepend", s, k, v])
        elif f == "<":
            out.append(["strip", s, k, v])
        elif f in ("r", "R"):
            out.append(["replace", s, k, v, f == "R"])
        elif f == "S":
            out.append(["getenv", s, k, v])
    return out


def crudini_script(ops):
    """A shell script, run as `sh SCRIPT FILE`, doing what crudini can of
    `ops`: one --merge with every set, then one call per other edit."""
    merge = {}
    calls = []
    count = 0
    for op in ops:
        s, k, v = op.section, op.key, op.value
        f = op.form
        if f == "+":
            merge.setdefault(s, []).append((k, v))
            count += 1
        elif f == "-s":
            calls.append(["--del", s])
        elif f == "-k":
            calls.append(["--del", s, k])
        elif f in (">", "<"):
            sep = v[0] if f == ">" and v[:1] in (",", " ") else ","
            item = v[1:] if f == ">" and v[:1] in (",", " ") else v
            action = "--set" if f == ">" else "--del"
            calls.append([action, "--list", "--list-sep=" + sep, s, k, item])
        elif f == "S":
            calls.append(["--get", s, k])
    count += len(calls)
    lines = ["# crudini: %d of %d commands" % (count, len(ops)), "set -e", 'F="$1"']
    if merge:
        body = []
        for section, pairs in merge.items():
            body.append("[%s]" % section)
            body.extend("%s=%s" % kv for kv in pairs)
        lines.append("crudini --merge \"$F\" <<'PRASK_BENCH_EOF'")
        lines.extend(body)
        lines.append("PRASK_BENCH_EOF")
    for call in calls:
        options = [a for a in call if a.startswith("--")]
        operands = [shlex.quote(a) for a in call if not a.startswith("--")]
        words = ["crudini"] + [shlex.quote(a) for a in options] + ['"$F"'] + operands
        if call[0] == "--get":
            # A missing key is an answer here, not a failure of the run.
            words.append(">/dev/null || :")
        lines.append(" ".join(words))
    return "\n".join(lines) + "\n", count


def write_cmd_set(model, count, stem, seed=SEED):
    """Writes STEM.CMD (prask), STEM.crudini.sh and STEM.cfg.json for
    `count` commands on the INI file of `model`; returns how many
    commands each tool got."""
    ops = make_ops(model, count, seed)
    with open(stem + ".CMD", "w", newline="", encoding="latin-1") as out:
        out.write(cmd_text(ops))
    cfg = cfg_ops(ops)
    with open(stem + ".cfg.json", "w", encoding="latin-1") as out:
        json.dump(cfg, out)
    script, crudini_count = crudini_script(ops)
    with open(stem + ".crudini.sh", "w", encoding="latin-1") as out:
        out.write(script)
    return {"prask": len(ops), "crudini": crudini_count, "configparser": len(cfg)}


# ---------------------------------------------------------------------------
# GRI text for the group converters


def gri_items(seed, count):
    rng = random.Random(seed * 13 + 5)
    items = []
    for n in range(count):
        app = rng.choice(APP_NAMES)
        short = app.split()[0].upper()[:8]
        item = {
            "title": "%s %03d" % (app, n),
            "command": "%s.EXE%s" % (short, rng.choice(["", " /N", " C:\\DATA\\%s.DOC" % short])),
            "exedir": rng.choice(["C:\\APPS\\%s\\" % short, "C:\\WINDOWS\\", ""]),
            "iconfile": rng.choice(["", "C:\\WINDOWS\\MORICONS.DLL", "C:\\APPS\\%s\\%s.ICO" % (short, short)]),
            "x": 16 + 72 * (n % 8), "y": 16 + 64 * (n // 8 % 20), "nr": rng.randrange(40),
            "path": rng.choice(["", "", "C:\\DATA\\%s" % short]),
            "shortcut": rng.choice([0, 0, 0, 0x0300 + 65 + n % 26]),
            "minimized": rng.random() < 0.1,
        }
        items.append(item)
    return items


def grp_size(name, items):
    """The size of the GRP file that these items compile into."""
    size = 34 + 2 * len(items) + len(name) + 2
    tags = 0
    for item in items:
        size += 24 + len(item["title"]) + 1 + len(item["exedir"]) + len(item["command"]) + 1
        if item["iconfile"]:
            size += len(item["iconfile"]) + 1
        if item["shortcut"]:
            tags += 8
        if item["minimized"]:
            tags += 6
        if item["path"]:
            tags += 6 + len(item["path"]) + 1
    if tags:
        size += 10 + tags + 6
    return size


GROUP_NAME = "Benchmark Applications"


def gri_text(items):
    lines = [";", "; prask benchmark group", ";", "[Group Info]",
             "Display=SW_SHOWNORMAL", "UpperLeftX=10", "UpperLeftY=20",
             "LowerRightX=630", "LowerRightY=460", "PosX=21", "PosY=14",
             "PRGName=" + GROUP_NAME]
    for item in items:
        lines += ["", "[%s]" % item["title"], "Command=" + item["command"]]
        if item["exedir"]:
            lines.append("EXEDir=" + item["exedir"])
        if item["iconfile"]:
            lines.append("IconFile=" + item["iconfile"])
        lines += ["IconPosX=%d" % item["x"], "IconPosY=%d" % item["y"], "IconNr=%d" % item["nr"]]
        if item["path"]:
            lines.append("Path=" + item["path"])
        if item["shortcut"]:
            lines.append("ShortCut=%d" % item["shortcut"])
        if item["minimized"]:
            lines.append("Minimized=1")
    return CRLF.join(lines) + CRLF


def write_gri(path, limit=32000, seed=SEED):
    """Writes a GRI text whose GRP file is as large as possible but at most
    `limit` bytes (GRP files stay below 32768); returns that GRP size."""
    items = gri_items(seed, 2000)
    count = 1
    while count < len(items) and grp_size(GROUP_NAME, items[:count + 1]) <= limit:
        count += 1
    with open(path, "w", newline="", encoding="latin-1") as out:
        out.write(gri_text(items[:count]))
    return grp_size(GROUP_NAME, items[:count])


def main(argv):
    if len(argv) >= 3 and argv[0] == "ini":
        print(write_ini(argv[2], parse_size(argv[1])))
    elif len(argv) >= 4 and argv[0] == "cmd":
        model = ini_model(parse_size(argv[1]))
        print(write_cmd_set(model, int(argv[2]), os.path.splitext(argv[3])[0]))
    elif len(argv) >= 2 and argv[0] == "gri":
        print(write_gri(argv[1], int(argv[2]) if len(argv) > 2 else 32000))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
